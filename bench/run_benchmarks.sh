#!/usr/bin/env bash
# Runs the benchmarks from the build tree they were built in (this script is copied beside them):
# game_logic, then pacing (also while a GIF recording runs), startup and latency in a window on an Xvfb of
# its own, then pacing, startup and latency again on Wayland (headless sway, through wayland_session beside
# them), where sway is installed, and last pacing at scale 1 and at a high-density scale of 2 (Xft.dpi 192)
# side by side. Builds nothing.
#   --smoke       short runs that only show that everything runs (figures are printed, not meaningful)
#   --raylib DIR  also runs pacing, startup and latency of DIR, the bench folder of a build on the real
#                 raylib (e.g. build-raylib/bench), on the same Xvfb, and prints both builds' figures side by
#                 side
# Audio goes through SDL's "disk" driver into /dev/null: the layer's real audio path, device thread and
# all, on a machine without a sound card. Set SDL_AUDIODRIVER to override. raylib finds no sound card
# there and runs silent. raylib draws with OpenGL, which under Xvfb is Mesa's software renderer.
# Exit status: 0 when every benchmark ran, 1 if one failed or crashed. Figures are never judged here.
set -uo pipefail

script_dir="$(cd "$(dirname "$0")" && pwd)"
bench_dir="${KORVANDEL_BENCH_DIR:-$script_dir}"
# The Xvfb the fresh-system checks use too: copied beside this script in the build tree.
xvfb_library="$script_dir/xvfb-window.sh"
[ -f "$xvfb_library" ] || xvfb_library="$script_dir/../scripts/lib/xvfb-window.sh"
# shellcheck source=SCRIPTDIR/../scripts/lib/xvfb-window.sh
source "$xvfb_library"
smoke=0
raylib_dir=""
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=1 ;;
    --raylib)
        raylib_dir="${2:?--raylib needs the bench folder of a raylib build}"
        shift
        ;;
    *)
        echo "usage: $0 [--smoke] [--raylib DIR]" >&2
        exit 2
        ;;
    esac
    shift
done
if [ -n "$raylib_dir" ] && [ ! -x "$raylib_dir/pacing" ]; then
    echo "!! --raylib $raylib_dir: no pacing benchmark there" >&2
    exit 2
fi

# Google Benchmark 1.8 wants a unit on the minimum time and warns at a bare number; 1.7 refuses the unit.
if "$bench_dir/game_logic" --benchmark_list_tests=true --benchmark_min_time=1s >/dev/null 2>&1; then
    seconds=s
else
    seconds=""
fi
if [ "$smoke" -eq 1 ]; then
    logic_args=("--benchmark_min_time=0.01$seconds")
    frames=240
    pacing_args=(--frames "$frames")
    startup_runs=2
    latency_args=(--jumps 10)
else
    logic_args=("--benchmark_min_time=0.5$seconds" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
    frames=2400
    pacing_args=(--frames "$frames")
    startup_runs=10
    latency_args=(--jumps 300)
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-disk}"
export SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-/dev/null}"
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"

startup_args=(--runs "$startup_runs")

failed=0
work="$(mktemp -d)"
# Stops our Xvfb, by its own process id, and removes the scratch folder.
cleanup() {
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

# CPU ticks (user + system) the process has used so far, from /proc.
cpu_ticks() {
    local fields
    read -ra fields <"/proc/$1/stat" || return
    # Fields 14 and 15 counted from 1; the command name in field 2 has no blanks here.
    echo $((fields[13] + fields[14]))
}

# Lines the benchmarks are known to print here that only look alarming: Debian's libbenchmark was built
# without NDEBUG and says so (its timing loop is compiled into our benchmark, so the figures stand), and
# SDL's disk driver announces itself, as chosen above. raylib, finding no sound card, lets the ALSA
# library say so in lines of its own (`ALSA lib ...`), which are counted instead. Every other line on
# standard error is shown.
expected_noise=(
    "***WARNING*** Library was built as DEBUG. Timings may be affected."
    "CRITICAL: You are using the SDL disk i/o audio driver!"
    "CRITICAL:  Writing to file [$SDL_DISKAUDIOFILE]."
)

# Runs one benchmark, noting a failure without stopping the others. Its standard error joins its output,
# in order, less the expected noise.
run() {
    echo "== $*"
    "$@" 2>&1 | grep -v -x -F "${expected_noise[@]/#/-e}" |
        awk '/^ALSA lib / { alsa++; next } { print } END { if (alsa) printf "(%d ALSA lib lines: no sound card)\n", alsa }'
    local status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ]; then
        echo "!! $(basename "$1") failed with status $status" >&2
        failed=1
    fi
    echo
}

# Runs one benchmark as run does, also keeping its output in file $1.
run_keeping() {
    local keep="$1"
    shift
    run "$@" > >(tee "$keep")
    wait $! # tee has written everything
}

# Runs pacing and startup of one build (name, bench folder), keeping their figures under $work/name.
run_in_window() {
    local name="$1" dir="$2"
    local before after
    before="$(cpu_ticks "$XVFB_PID")"
    run_keeping "$work/$name.pacing" "$dir/pacing" "${pacing_args[@]}"
    after="$(cpu_ticks "$XVFB_PID")"
    # What showing the frames cost the X server, which the pacing figures above do not include.
    awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v n="$frames" \
        'BEGIN { printf "%.3f\n", 1000 * t / hz / n }' >"$work/$name.xvfb"
    echo "-- Xvfb during pacing: $(cat "$work/$name.xvfb") ms cpu per frame"
    echo
    run_keeping "$work/$name.startup" "$dir/startup" "${startup_args[@]}"
}

# Field `field` of the first line of file holding `text`, or "-".
figure() {
    awk -v text="$2" -v field="$3" \
        'index($0, text) { print $field; found = 1; exit } END { if (!found) print "-" }' "$1" 2>/dev/null ||
        echo "-"
}

# Fields of the first line of file holding `text`, joined with " / ".
figures() {
    local file="$1" text="$2" joined="" field
    shift 2
    for field in "$@"; do
        joined+="${joined:+ / }$(figure "$file" "$text" "$field")"
    done
    echo "$joined"
}

# One row of the side-by-side table: the measure, then the figure of each build.
row() {
    printf "  %-40s" "$1"
    shift
    printf " %-22s" "$@"
    printf "\n"
}

# Prints each build's figures beside the built-in layer's.
side_by_side() {
    local builds=(builtin) header=("built-in layer, X11")
    if [ -s "$work/wayland.pacing" ]; then
        builds+=(wayland)
        header+=("built-in, Wayland")
    fi
    if [ -n "$raylib_dir" ]; then
        builds+=(raylib)
        header+=("raylib 4.5")
    fi
    local fps=() interval=() cpu=() xvfb=() memory=() startup_memory=() startup=() latency=() name pacing
    for name in "${builds[@]}"; do
        pacing="$work/$name.pacing"
        fps+=("$(figure "$pacing" "achieved fps" 3)")
        interval+=("$(figures "$pacing" "frame interval" 5 7 9)")
        cpu+=("$(figure "$pacing" "cpu per frame" 5) ($(figure "$pacing" "cpu per frame" 11))")
        xvfb+=("$(cat "$work/$name.xvfb" 2>/dev/null || echo -)")
        memory+=("$(figure "$pacing" "peak memory" 4)")
        startup_memory+=("$(figure "$work/$name.startup" "peak memory" 7)")
        startup+=("$(figures "$work/$name.startup" "first frame" 5 7 9)")
        latency+=("$(latency_figures "$name")")
    done
    echo "== side by side ($frames frames of pacing, $startup_runs start-ups)"
    row "measure" "${header[@]}"
    row "achieved fps" "${fps[@]}"
    row "frame interval p50 / p99 / max (ms)" "${interval[@]}"
    row "cpu per frame, game process (ms)" "${cpu[@]}"
    row "cpu per frame, Xvfb or sway (ms)" "${xvfb[@]}"
    row "peak memory while playing (MiB)" "${memory[@]}"
    row "peak memory to the first frame (MiB)" "${startup_memory[@]}"
    row "start-up min / median / max (ms)" "${startup[@]}"
    row "input-to-picture latency mean / p99 (ms)" "${latency[@]}"
}

# The mean and p99 of one build's row in the latency run's table, or "-".
latency_figures() {
    local label="game (built-in layer)" table="$work/latency"
    [ "$1" = raylib ] && label="raylib 4.5"
    [ "$1" = wayland ] && table="$work/wayland.latency"
    # Rows: the label in 28 columns, then shown, mean, p50, p90, p99, max, misses.
    awk -v label="$label" 'substr($0, 1, length(label) + 1) == label " " {
            split(substr($0, 29), f); print f[2] " / " f[5]; found = 1; exit
        } END { if (!found) print "-" }' "$table" 2>/dev/null || echo "-"
}

# Input-to-picture latency of the built-in layer's game, the reference loop and, if given, the raylib
# build's game, all in one run so that they take turns on the same machine.
run_latency() {
    if [ ! -x "$bench_dir/latency" ]; then
        echo "-- latency was not built (libxtst-dev or libxdamage-dev missing); skipped"
        return
    fi
    local compare=()
    if [ -n "$raylib_dir" ]; then
        compare=(--compare "raylib 4.5=$raylib_dir/../korvandel")
    fi
    run_keeping "$work/latency" "$bench_dir/latency" "${latency_args[@]}" "${compare[@]}"
}

# Pacing, startup and latency of the built-in layer on headless sway, the compositor's CPU beside them.
run_on_wayland() {
    if [ ! -x "$bench_dir/wayland_session" ] || ! command -v sway >/dev/null; then
        echo "-- no sway (or no wayland_session beside the benchmarks): the Wayland runs are skipped"
        return
    fi
    echo "-- the same on Wayland: headless sway, no X display, so the game picks Wayland"
    echo
    run_keeping "$work/wayland.pacing" "$bench_dir/wayland_session" --cpu-of-sway "$work/wayland.sway" -- \
        "$bench_dir/pacing" "${pacing_args[@]}"
    awk -v s="$(cat "$work/wayland.sway" 2>/dev/null)" -v n="$frames" \
        'BEGIN { if (s == "") print "-"; else printf "%.3f\n", 1000 * s / n }' >"$work/wayland.xvfb"
    echo "-- sway during pacing: $(cat "$work/wayland.xvfb") ms cpu per frame"
    echo
    run_keeping "$work/wayland.startup" "$bench_dir/wayland_session" -- "$bench_dir/startup" "${startup_args[@]}"
    if [ -x "$bench_dir/wayland_latency" ]; then
        # Until the game commits the picture: the X11 figure also holds the X server's showing it.
        run_keeping "$work/wayland.latency" "$bench_dir/wayland_session" -- "$bench_dir/wayland_latency" \
            "${latency_args[@]}"
    else
        echo "-- wayland_latency was not set up (no virtual-pointer client): skipped"
    fi
}

# Pacing on a high-density X11 screen (Xft.dpi 192, as GNOME and KDE set at a scale of 2), where the window
# is 1600 x 1600 and shows the picture twice its size, beside the same screen at scale 1. Its own Xvfb,
# large enough for 1600 rows; the Xvfb of the other runs is stopped first.
run_at_scale_2() {
    if ! command -v xprop >/dev/null; then
        echo "-- no xprop (x11-utils): the run at scale 2 is skipped"
        return
    fi
    xvfb_stop
    xvfb_start "$work" 2560x1700 || return
    echo "-- Xvfb 2560 x 1700 on $DISPLAY, at scale 1, then at Xft.dpi 192"
    echo
    run_keeping "$work/scale1.pacing" "$bench_dir/pacing" "${pacing_args[@]}"
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192\n')"
    run_keeping "$work/scale2.pacing" "$bench_dir/pacing" "${pacing_args[@]}"
    echo "== scale 1 beside scale 2 ($frames frames of pacing)"
    row "measure" "800 x 800 (scale 1)" "1600 x 1600 (scale 2)"
    row "cpu per frame, game process (ms)" "$(figure "$work/scale1.pacing" "cpu per frame" 5)" \
        "$(figure "$work/scale2.pacing" "cpu per frame" 5)"
    row "peak memory while playing (MiB)" "$(figure "$work/scale1.pacing" "peak memory" 4)" \
        "$(figure "$work/scale2.pacing" "peak memory" 4)"
    echo
}

if [ -x "$bench_dir/game_logic" ]; then
    run "$bench_dir/game_logic" "${logic_args[@]}"
else
    echo "-- game_logic was not built (Google Benchmark missing); skipped"
fi

# An X server of our own on a free display.
if command -v Xvfb >/dev/null && xvfb_start "$work"; then
    echo "-- Xvfb on $DISPLAY, audio: SDL_AUDIODRIVER=$SDL_AUDIODRIVER"
    echo
    run_in_window builtin "$bench_dir"
    # The same loop while a GIF recording runs (the built-in layer's Ctrl+F12).
    run "$bench_dir/pacing" "${pacing_args[@]}" --record
    if [ -n "$raylib_dir" ]; then
        echo "-- the same on the real raylib: $raylib_dir"
        echo
        run_in_window raylib "$raylib_dir"
    fi
    run_latency
    run_on_wayland
    side_by_side
    echo
    run_at_scale_2
else
    echo "!! no Xvfb could be started; pacing, startup and latency skipped" >&2
    cat "$work/xvfb.log" >&2 2>/dev/null
fi

exit "$failed"
