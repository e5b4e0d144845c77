#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (cmake --build BUILD --target korvandel_fuzz) for SECONDS, all at
# once, and fails if any of them finds a crash, a leak, a wrong result, an input that takes over 10 s, or
# runs out of memory; prints each one's figures. Each run grows its own corpus in BUILD/fuzz/runs/NAME/,
# where an input that failed is kept too, and starts from the seeds and what earlier runs found there.
#   usage: fuzz/run.sh BUILD [SECONDS]    (SECONDS: 60 by default)
set -euo pipefail
build="$(realpath -- "$1")"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
runs="$build/fuzz/runs"

# The targets' own folders go in one made here, in memory where there is a /dev/shm (the high score's save
# flushes its file, thousands of times a second); a target that fails leaves its folder, so this one is
# removed at the end.
memory=/dev/shm
[ -d "$memory" ] && [ -w "$memory" ] || memory="$runs"
mkdir -p "$runs"
scratch="$(mktemp -d "$memory/korvandel-fuzz-run.XXXXXX")"
trap 'rm -rf -- "$scratch"' EXIT
export TMPDIR="$scratch"

# name:seeds of each target
targets=("high_score:$here/corpus/high_score" "replay:$here/corpus/replay" "mp3_gapless:$build/fuzz/seeds/music"
    "music_decoder:$build/fuzz/seeds/music" "board_request:$here/corpus/board_request"
    "board_answer:$here/corpus/board_answer")
names=()
pids=()
for target in "${targets[@]}"; do
    name="${target%%:*}"
    binary="$build/fuzz/fuzz_$name"
    if [ ! -x "$binary" ]; then
        echo "fuzz: $binary was not built (see cmake's warning), so it is not run"
        continue
    fi
    mkdir -p "$runs/$name/corpus"
    # A failing input of an earlier run is kept until the next run, which makes its own.
    rm -f "$runs/$name"/crash-* "$runs/$name"/leak-* "$runs/$name"/timeout-* "$runs/$name"/oom-* \
        "$runs/$name"/slow-unit-*
    # The targets' own output (the game's log lines) is closed; libFuzzer reports on standard error.
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 \
        -artifact_prefix="$runs/$name/" "$runs/$name/corpus" "${target#*:}" >"$runs/$name/log" 2>&1 &
    names+=("$name")
    pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
    name="${names[$i]}"
    log="$runs/$name/log"
    if wait "${pids[$i]}"; then
        done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
        executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
        rss="$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")"
        coverage="$(echo "$done_line" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+')"
        echo "fuzz_$name: ${executed} inputs in ${seconds} s (${rate}/s), ${coverage}, peak ${rss} MB: no fault"
    else
        failed=1
        echo "fuzz_$name FAILED: its report (all of it in $log; the input in $runs/$name/):" >&2
        grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" | tail -n 60 >&2
    fi
done
exit "$failed"
