#!/usr/bin/env python3
"""A pointer device on a headless wlroots seat, which has no input devices of its own: while one is held,
the seat offers a pointer, so that the game gets one and `swaymsg seat seat0 cursor ...` moves and clicks
it. It speaks the few messages it needs of the Wayland wire protocol itself (the core display and registry,
and the compositor's zwlr_virtual_pointer_manager_v1), so it needs no protocol file and no build.

As a command (the latency benchmark's): prints "ready" once the compositor has the pointer; a line
"move X Y W H" on standard input puts it at (X, Y) of a W x H layout at once; standard input's end lets
it go."""

import os
import socket
import struct
import sys

DISPLAY_ID = 1
MANAGER_INTERFACE = "zwlr_virtual_pointer_manager_v1"
# Request opcodes, in the order each interface declares them.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY = 0, 1
REGISTRY_BIND = 0
MANAGER_CREATE_VIRTUAL_POINTER = 0
MANAGER_DESTROY = 1
POINTER_MOTION_ABSOLUTE, POINTER_FRAME, POINTER_DESTROY = 1, 4, 8
# Event opcodes.
DISPLAY_ERROR = 0
REGISTRY_GLOBAL = 0
CALLBACK_DONE = 0


def wire_string(text):
    """A string argument: its length with the closing NUL, then the bytes, padded to 32 bits."""
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(body, at):
    """The string argument at AT of BODY, and where the next argument starts."""
    (length,) = struct.unpack_from("=I", body, at)
    text = body[at + 4 : at + 4 + length - 1].decode()
    return text, at + 4 + length + (-length % 4)


class VirtualPointer:
    """A virtual pointer on the compositor at DISPLAY (WAYLAND_DISPLAY's path); close() lets it go."""

    def __init__(self, display):
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.settimeout(20)
        self.received = b""
        self.last_id = DISPLAY_ID
        try:
            self.connection.connect(display)
            self.registry = self.new_id()
            self.request(DISPLAY_ID, DISPLAY_GET_REGISTRY, struct.pack("=I", self.registry))
            manager = None
            for name, interface, _ in self.round_trip():
                if interface == MANAGER_INTERFACE:
                    manager = name
            if manager is None:
                raise RuntimeError("the compositor offers no virtual pointers (%s)" % MANAGER_INTERFACE)
            self.manager = self.new_id()
            bind = struct.pack("=I", manager) + wire_string(MANAGER_INTERFACE) + struct.pack("=II", 1, self.manager)
            self.request(self.registry, REGISTRY_BIND, bind)
            # No seat named: the compositor's default seat, the only one a headless sway has.
            self.pointer = self.new_id()
            self.request(self.manager, MANAGER_CREATE_VIRTUAL_POINTER, struct.pack("=II", 0, self.pointer))
            self.round_trip()
        except BaseException:
            self.connection.close()
            raise

    def new_id(self):
        """The id of a new object: the compositor takes a client's ids only in order."""
        self.last_id += 1
        return self.last_id

    def request(self, target, opcode, arguments=b""):
        self.connection.sendall(struct.pack("=II", target, (8 + len(arguments)) << 16 | opcode) + arguments)

    def round_trip(self):
        """Waits until the compositor has handled every request so far; returns the globals it announced,
        (name, interface, version) each. A protocol error raises."""
        callback = self.new_id()
        self.request(DISPLAY_ID, DISPLAY_SYNC, struct.pack("=I", callback))
        globals_seen = []
        while True:
            target, opcode, body = self.event()
            if target == callback and opcode == CALLBACK_DONE:
                return globals_seen
            if target == DISPLAY_ID and opcode == DISPLAY_ERROR:
                object_id, code = struct.unpack_from("=II", body)
                raise RuntimeError("Wayland error %d on object %d: %s" % (code, object_id, read_string(body, 8)[0]))
            if target == self.registry and opcode == REGISTRY_GLOBAL:
                (name,) = struct.unpack_from("=I", body)
                interface, at = read_string(body, 4)
                globals_seen.append((name, interface, struct.unpack_from("=I", body, at)[0]))

    def event(self):
        """The next event: (object, opcode, arguments)."""
        while True:
            if len(self.received) >= 8:
                target, size_opcode = struct.unpack_from("=II", self.received)
                size = size_opcode >> 16
                if len(self.received) >= size:
                    body = self.received[8:size]
                    self.received = self.received[size:]
                    return target, size_opcode & 0xFFFF, body
            chunk = self.connection.recv(4096)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.received += chunk

    def move(self, x, y, width, height):
        """The pointer at (X, Y) of a WIDTH x HEIGHT layout, in one frame."""
        self.request(self.pointer, POINTER_MOTION_ABSOLUTE, struct.pack("=IIIII", 0, x, y, width, height))
        self.request(self.pointer, POINTER_FRAME)

    def close(self):
        if self.connection.fileno() < 0:
            return
        try:
            self.request(self.pointer, POINTER_DESTROY)
            self.request(self.manager, MANAGER_DESTROY)
        except OSError:
            pass  # the compositor went first
        finally:
            self.connection.close()


def main():
    pointer = VirtualPointer(os.environ["WAYLAND_DISPLAY"] if os.path.isabs(os.environ["WAYLAND_DISPLAY"])
                             else os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
    try:
        print("ready", flush=True)
        for line in sys.stdin:
            words = line.split()
            if len(words) == 5 and words[0] == "move":
                pointer.move(*(int(word) for word in words[1:]))
    finally:
        pointer.close()


if __name__ == "__main__":
    main()
