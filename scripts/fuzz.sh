#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer
# and UBSan), makes their seed corpus and runs each target for the seconds
# given (default 30). Exits non-zero on any finding, which it leaves in
# build/fuzz/findings/TARGET/. The corpus each run grows stays in
# build/fuzz/corpus/TARGET for the next run.
#
#   scripts/fuzz.sh                  half a minute a target (scripts/test.sh)
#   nice -n 19 scripts/fuzz.sh 600   a campaign: ten minutes a target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
fuzz=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
rm -rf "$fuzz/seeds"
tests/fuzz/make_seed_corpus.sh "$fuzz/seeds"

status=0
summary=()
for target in packed_bitmap window_property; do
    corpus=$fuzz/corpus/$target findings=$fuzz/findings/$target log=$fuzz/logs/$target.log
    mkdir -p "$corpus" "$findings" "$fuzz/logs"
    echo "== Fuzzing $target for $seconds s (log: $log)"
    # New inputs go to the first folder; the seeds are read only.
    if "$fuzz/bin/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "$fuzz/seeds/$target" >"$log" 2>&1; then
        outcome="no findings"
    else
        outcome="FINDING (see $log and $findings)"
        tail -n 40 "$log"
        status=1
    fi
    # libFuzzer's last status line: "#N DONE cov: E ft: F corp: I/SIZE ...".
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    corpus_now=$(grep -a 'DONE' "$log" | sed -n 's/.*corp: \([^ ]*\).*/\1/p' | tail -n 1)
    coverage=$(grep -a 'DONE' "$log" | sed -n 's/.*cov: \([0-9]*\).*/\1/p' | tail -n 1)
    summary+=("$(printf '%-16s %s executions in %s s, corpus of %s inputs (%s; %s files kept), %s edges: %s' \
        "$target" "${executions:-?}" "$seconds" "${corpus_now%%/*}" "${corpus_now#*/}" \
        "$(find "$corpus" -type f | wc -l)" "${coverage:-?}" "$outcome")")
done
printf '   %s\n' "${summary[@]}"
exit "$status"
