#!/usr/bin/env bash
# Makes each fault of scripts/mutants.faults in a copy of the sources, builds the
# suite that must notice it, runs that suite and reports whether it failed
# (the fault was caught) or passed (the fault survived). Exits non-zero when
# any fault survives or cannot be made. Not part of scripts/test.sh: it rebuilds once per fault
# and takes about half an hour.
#
#   scripts/mutants.sh            every fault
#   scripts/mutants.sh 3 7        faults 3 and 7 only
set -euo pipefail
source "$(dirname "$0")/session.sh"
cd "$VELMORA_ROOT"

# The faults, from scripts/mutants.faults (its head says how they are written).
names=() files=() searches=() replacements=() presets=() suites=()
field="" started=""
while IFS= read -r line; do
    last=$((${#names[@]} - 1))
    case $line in
        '#'* | '') ;;
        'fault: '*) names+=("${line#fault: }") searches+=("") replacements+=("") ;;
        'file: '*) files+=("${line#file: }") ;;
        'caught by: '*)
            read -r preset suite <<<"${line#caught by: }"
            presets+=("$preset") suites+=("$suite")
            ;;
        'replace:') field=searches started="" ;;
        'with:') field=replacements started="" ;;
        '|'*)
            text=${line#|}
            text=${text# }
            declare -n target=$field
            target[last]+=${started:+$'\n'}$text
            unset -n target
            started=1
            ;;
        *) echo "scripts/mutants.faults: cannot read: $line" >&2; exit 2 ;;
    esac
done <scripts/mutants.faults

selected=("$@")
if ((${#selected[@]} == 0)); then selected=($(seq 1 ${#names[@]})); fi

# A copy of the sources with build trees of its own, so that the faults never
# touch the working tree.
copy="$VELMORA_ROOT/build/mutants/src"
mkdir -p "$copy"
git ls-files -z | xargs -0 cp --parents -t "$copy"
git ls-files -z --others --exclude-standard | xargs -0 -r cp --parents -t "$copy"

scripts/setup.sh
trap stop_session EXIT
probe_32bit_programs
start_display
start_wine

build_suite() {  # preset, test
    (cd "$copy" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" --target "$2" >/dev/null)
}
run_suite() {  # preset, test
    (cd "$copy" && ctest --preset "$1" -R "^$2\$" --timeout 600 >/dev/null 2>&1)
}

survivors=0
for number in "${selected[@]}"; do
    i=$((number - 1))
    file="$copy/${files[$i]}"
    original=$(mktemp)
    cp "$file" "$original"
    if ! SEARCH="${searches[$i]}" REPLACE="${replacements[$i]}" perl -0777 -i -pe \
        '$n += s/\Q$ENV{SEARCH}\E/$ENV{REPLACE}/g; END { exit($n ? 0 : 1) }' "$file"; then
        echo "$number. ${names[$i]}: NOT APPLIED (the code it changes has moved)"
        survivors=$((survivors + 1))
    elif ! build_suite "${presets[$i]}" "${suites[$i]}"; then
        echo "$number. ${names[$i]}: DOES NOT BUILD (the fault needs mending)"
        survivors=$((survivors + 1))
    elif run_suite "${presets[$i]}" "${suites[$i]}"; then
        echo "$number. ${names[$i]}: SURVIVED ${presets[$i]} ${suites[$i]}"
        survivors=$((survivors + 1))
    else
        echo "$number. ${names[$i]}: caught by ${presets[$i]} ${suites[$i]}"
    fi
    cp "$original" "$file"
    rm -f "$original"
done
echo "$survivors of ${#selected[@]} faults survived or could not be made"
exit $((survivors > 0))
