#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz and runs them:
#
#   scripts/fuzz.sh [TARGET] [SECONDS]
#
# TARGET is one of the targets that fuzz/CMakeLists.txt lists, or all (the default); each runs
# SECONDS (default 60) on one core, as many side by side as the job count allows:
# CMAKE_BUILD_PARALLEL_LEVEL when set, otherwise the number of cores, which the build uses too.
# Each starts from its starting inputs, which the build gathers in build/fuzz/fuzz/seeds/TARGET
# (the samples it makes, the committed inputs in fuzz/TARGET/inputs, the layout script, the
# plug-in's property list), and the reader also from the shared corpus when it is there (read in
# place). The inputs the fuzzer keeps stay in build/fuzz/corpus/TARGET for the next run. Prints
# per target how many inputs ran in how long and what was found. An input that makes a target
# fail is saved in fuzz/TARGET/regressions/ (describe it in NOTES.md there), and the script then
# exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-all}
seconds=${2:-60}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

bash scripts/setup.sh
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTGA_FUZZ=ON -DTGA_FUZZ_ENGINE= -DTGA_BUILD_TESTS=OFF >/dev/null

# The targets, one line each: name, longest input, starting inputs, shared corpus, dictionary.
declare -A max_len dict seeds shared
all_targets=()
while IFS=$'\t' read -r name length gathered corpus_too dictionary; do
    all_targets+=("$name")
    max_len[$name]=$length
    dict[$name]=$dictionary
    seeds[$name]=$gathered
    shared[$name]=$corpus_too
done <"$build/fuzz/targets.tsv"
if [ "$target" = all ]; then
    targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $target "* ]]; then
    targets=("$target")
else
    echo "usage: scripts/fuzz.sh [$(
        IFS='|'
        echo "${all_targets[*]}"
    )|all] [SECONDS]" >&2
    exit 2
fi

cmake --build "$build" --target fuzz_all -- -j"$jobs" | { grep -E 'warning|error' || true; }
test "${PIPESTATUS[0]}" -eq 0

# The shared corpus sits beside the checkout, or a level higher beside a worktree's.
corpus=""
for candidate in ../shared/corpus ../../shared/corpus; do
    if [ -d "$candidate" ]; then
        corpus=$(cd "$candidate" && pwd)
        break
    fi
done

starting_inputs() {
    echo "${seeds[$1]}"
    if [ "${shared[$1]}" = 1 ] && [ -n "$corpus" ]; then echo "$corpus"; fi
}

# One target for the given time. A failure ends a fuzzer's run; the target is started again for
# the time left, up to $restarts times, so that one finding does not hide the next. Leaves the
# inputs run and the seconds taken in build/fuzz/logs/TARGET.summary.
restarts=5
run_target() {
    local t=$1 left=$seconds runs=0 units=0 began now dictionary=""
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs"
    rm -f "$build/artifacts/$t"/* "$build/logs/$t".*
    [ -n "${dict[$t]}" ] && dictionary="-dict=${dict[$t]}"
    began=$(date +%s)
    while [ "$left" -gt 0 ] && [ "$runs" -le "$restarts" ]; do
        local log=$build/logs/$t.$runs.log
        # shellcheck disable=SC2046,SC2086 # the folders are ours, without blanks
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            "$build/bin/fuzz_$t" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
            -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
            $dictionary \
            "$build/corpus/$t" $(starting_inputs "$t") >"$log" 2>&1 && status=0 || status=$?
        units=$((units + $(grep -oE 'number_of_executed_units: [0-9]+' "$log" |
            grep -oE '[0-9]+$' || echo 0)))
        runs=$((runs + 1))
        now=$(date +%s)
        left=$((seconds - (now - began)))
        [ "$status" -eq 0 ] && break
    done
    echo "$units $(($(date +%s) - began))" >"$build/logs/$t.summary"
}

echo "fuzzing ${targets[*]}: $seconds s each, $jobs at a time"
started=$(date +%s)
running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

found=0
for t in "${targets[@]}"; do
    read -r inputs took <"$build/logs/$t.summary"
    artifacts=("$build/artifacts/$t"/*)
    if [ -e "${artifacts[0]}" ]; then
        mkdir -p "fuzz/$t/regressions"
        saved=()
        for artifact in "${artifacts[@]}"; do
            cp "$artifact" "fuzz/$t/regressions/"
            saved+=("fuzz/$t/regressions/$(basename "$artifact")")
        done
        found=1
        verdict="FOUND ${#saved[@]} failing inputs, saved as: ${saved[*]} (logs: $build/logs/$t.*.log)"
    else
        verdict="found nothing"
    fi
    printf '%-9s %10s inputs in %4s s, %s\n' "$t" "$inputs" "$took" "$verdict"
done
echo "fuzzing took $(($(date +%s) - started)) s"
exit "$found"
