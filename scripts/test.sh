#!/usr/bin/env bash
# Installs what is missing, builds every preset, and runs every test: native
# ones directly, Windows ones under Wine on a virtual display (the 64-bit
# build under wine64, the 32-bit deliverables under Wine's i386 loader where
# this machine runs 32-bit programs, visibly skipped where it does not), and
# the static checks of the 32-bit deliverables; and the fuzz targets for a
# bounded time (scripts/fuzz.sh); then builds the release packages into dist/
# and checks them with consumers that use only what they ship. Exits non-zero
# on any failure.
set -euo pipefail
source "$(dirname "$0")/session.sh"
cd "$VELMORA_ROOT"

scripts/setup.sh
build_all_presets
build_packages

trap stop_session EXIT
probe_32bit_programs
start_display
start_wine

declare -A outcome
status=0
run_suites() {
    local preset=$1 what=$2
    echo "== Testing $preset: $what"
    if ctest --preset "$preset"; then
        outcome[$preset]="passed"
    else
        outcome[$preset]="FAILED"
        status=1
    fi
}

run_suites native "natively, under the sanitizers and (32-bit Linux) under qemu-i386"
echo "== Fuzzing the readers of other programs' data, half a minute a target"
if scripts/fuzz.sh 30; then outcome[fuzz]="no findings"; else outcome[fuzz]="FAILED"; status=1; fi
run_suites win64 "the 64-bit build under wine64"
run_suites win32 "static checks of the 32-bit deliverables"
if [[ -z "$WIN32_UNAVAILABLE" ]]; then
    run_suites win32-tests "the 32-bit deliverables under Wine's i386 loader"
else
    echo "== SKIPPED win32-tests (the 32-bit deliverables under Wine's i386 loader): $WIN32_UNAVAILABLE"
    outcome[win32-tests]="SKIPPED: $WIN32_UNAVAILABLE"
fi

echo "== Testing the release packages in dist/"
if WIN32_UNAVAILABLE="$WIN32_UNAVAILABLE" tests/packaging/check_packages.sh; then
    outcome[packages]="passed"
else
    outcome[packages]="FAILED"
    status=1
fi

echo
echo "== Summary"
for preset in native fuzz win64 win32 win32-tests packages; do
    printf '   %-12s %s\n' "$preset" "${outcome[$preset]}"
done
exit "$status"
