"""The end-to-end tests of an arm64 build, run on this machine under qemu-user, on X11 or (with
KORVANDEL_E2E_MODE=wayland) on headless sway: chosen by KORVANDEL_E2E_EMULATOR, the command that runs an
arm64 program here (tools/arm64/qemu-run.sh and the arm64 libraries' root, ';'-separated as CMake lists it).
The display server, the tools that drive it and the screenshots stay this machine's own; only the game is
emulated. qemu-user runs the game in its own process, so the process the test starts is the game's, and its
signals reach it."""

import os

# Under emulation the game plays the same game, several times slower than on an arm64 machine: a test that
# times the game against the clock cannot hold there, and says so.
UNDER_EMULATION = "under emulation: the test times the game against the clock"
SKIPS = {
    # The flood of motion comes faster than the emulated game reads it, and its backlog holds Escape back
    # past the bound.
    "test_a_flood_of_motion_keeps_the_position_latest_and_escape_prompt": UNDER_EMULATION,
}


def emulator():
    command = os.environ.get("KORVANDEL_E2E_EMULATOR")
    if not command:
        raise RuntimeError("KORVANDEL_E2E_EMULATOR must name the command that runs an arm64 program here")
    return command.split(";")


def is_arm64_program(path):
    """Whether the file is an arm64 ELF program: its header's 64-bit class and machine 183 (EM_AARCH64)."""
    with open(path, "rb") as program:
        header = program.read(20)
    return header[:5] == b"\x7fELF\x02" and header[18:20] == (183).to_bytes(2, "little")


def mode_game_test(base):
    """The GameTest of an arm64 build: the game started through the emulator, everything else as on this
    machine."""

    class EmulatedGameTest(base):
        def setUp(self):
            reason = SKIPS.get(self._testMethodName)
            if reason:
                self.skipTest(reason)
            super().setUp()

        def command(self):
            # A launcher of the test's own (a script) runs here, and starts the game as this gives it.
            if not is_arm64_program(self.binary):
                return super().command()
            return [*emulator(), self.binary]

    return EmulatedGameTest
