#!/usr/bin/env bash
# Runs the benchmarks from the build tree they were built in (this script is copied beside them):
# game_logic, then pacing, startup and latency in a window on an Xvfb of its own. Builds nothing.
#   --smoke   short runs that only show that everything runs (figures are printed, not meaningful)
# Audio goes through SDL's "disk" driver into /dev/null: the layer's real audio path, device thread and
# all, on a machine without a sound card. Set SDL_AUDIODRIVER to override.
# Exit status: 0 when every benchmark ran, 1 if one failed or crashed. Figures are never judged here.
set -uo pipefail

bench_dir="${KORVANDEL_BENCH_DIR:-$(cd "$(dirname "$0")" && pwd)}"
smoke=0
for arg in "$@"; do
    case "$arg" in
    --smoke) smoke=1 ;;
    *)
        echo "usage: $0 [--smoke]" >&2
        exit 2
        ;;
    esac
done

if [ "$smoke" -eq 1 ]; then
    logic_args=(--benchmark_min_time=0.01)
    frames=240
    pacing_args=(--frames "$frames")
    startup_args=(--runs 2)
    latency_args=(--jumps 10)
else
    logic_args=(--benchmark_min_time=0.5 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
    frames=2400
    pacing_args=(--frames "$frames")
    startup_args=(--runs 10)
    latency_args=(--jumps 300)
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-disk}"
export SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-/dev/null}"

failed=0
work="$(mktemp -d)"
xvfb_pid=""
# Stops our Xvfb, by its own process id, and removes the scratch folder.
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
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
# SDL's disk driver announces itself, as chosen above. Every other line on standard error is shown.
expected_noise=(
    "***WARNING*** Library was built as DEBUG. Timings may be affected."
    "CRITICAL: You are using the SDL disk i/o audio driver!"
    "CRITICAL:  Writing to file [$SDL_DISKAUDIOFILE]."
)

# Runs one benchmark, noting a failure without stopping the others. Its standard error joins its output,
# in order, less the expected noise.
run() {
    echo "== $*"
    "$@" 2>&1 | grep -v -x -F "${expected_noise[@]/#/-e}"
    local status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ]; then
        echo "!! $(basename "$1") failed with status $status" >&2
        failed=1
    fi
    echo
}

if [ -x "$bench_dir/game_logic" ]; then
    run "$bench_dir/game_logic" "${logic_args[@]}"
else
    echo "-- game_logic was not built (Google Benchmark missing); skipped"
fi

# An X server of our own on a free display: Xvfb writes the number it took once it is ready.
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
fi
if [ -s "$work/display" ]; then
    export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    echo "-- Xvfb on $DISPLAY, audio: SDL_AUDIODRIVER=$SDL_AUDIODRIVER"
    echo
    xvfb_before="$(cpu_ticks "$xvfb_pid")"
    run "$bench_dir/pacing" "${pacing_args[@]}"
    xvfb_after="$(cpu_ticks "$xvfb_pid")"
    # What showing the frames cost the X server, which the pacing figures above do not include.
    awk -v t="$((xvfb_after - xvfb_before))" -v hz="$(getconf CLK_TCK)" -v n="$frames" \
        'BEGIN { printf "-- Xvfb during pacing: %.3f ms cpu per frame (%d ticks of 1/%d s)\n\n", 1000 * t / hz / n, t, hz }'
    # The same loop while a GIF recording runs (the built-in layer's Ctrl+F12).
    if { "$bench_dir/pacing" --help 2>&1 || true; } | grep -q -- --record; then
        run "$bench_dir/pacing" "${pacing_args[@]}" --record
    fi
    run "$bench_dir/startup" "${startup_args[@]}"
    if [ -x "$bench_dir/latency" ]; then
        run "$bench_dir/latency" "${latency_args[@]}"
    else
        echo "-- latency was not built (libxtst-dev or libxdamage-dev missing); skipped"
    fi
else
    echo "!! no Xvfb could be started; pacing, startup and latency skipped" >&2
    cat "$work/xvfb.log" >&2 2>/dev/null
fi

exit "$failed"
