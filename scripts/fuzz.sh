#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz in ./build-fuzz (clang with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs them.
#
#   scripts/fuzz.sh                      replay every corpus (the test command's step)
#   scripts/fuzz.sh SECONDS [HARNESS...] search for new faults, SECONDS per harness
#   scripts/fuzz.sh merge [HARNESS...]   take what searches found into the corpus
#
# The replay runs each harness once over every input of its corpus in
# tests/fuzz/corpus/HARNESS (-runs=0): the same inputs everywhere, no
# timing, no random choice. A crash, a sanitizer report, a timeout, too much
# memory or a broken property fails it.
#
# A search (SECONDS > 0, or $PRUVEX_FUZZ_SECONDS) starts from the corpus and
# a random seed. The inputs it finds that reach new code are kept in
# build-fuzz/found/HARNESS, across searches; a failing input goes to
# build-fuzz/artifacts. "merge" adds to the corpus those found inputs that
# reach code the corpus does not; a failing input, once its fault is fixed,
# is copied into the corpus by hand as regression-WHAT.
#
# HARNESS is one of projectfile, formmailers, jsonio, formbody, submission,
# htmlfilter, requestheaders, moodlexml, gift, aiken (default all). PRUVEX_FUZZ_BUILD_DIR names
# another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-${PRUVEX_FUZZ_SECONDS:-0}}
shift || true
harnesses=("$@")
[[ ${#harnesses[@]} -gt 0 ]] || harnesses=(projectfile formmailers jsonio formbody submission htmlfilter requestheaders moodlexml gift aiken)
if [[ $mode != merge && ! $mode =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh [SECONDS | merge] [HARNESS...]" >&2
    exit 2
fi
build_dir=${PRUVEX_FUZZ_BUILD_DIR:-build-fuzz}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPRUVEX_FUZZ=ON -DPRUVEX_BUILD_EDITOR=OFF -DPRUVEX_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j2 --target "${harnesses[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/xdg
artifacts=$build_dir/artifacts
mkdir -p "$artifacts"

# The dictionary of each harness: the words of its input format.
dictionary() {
    case $1 in
    projectfile | formmailers) echo tests/fuzz/xml.dict ;;
    jsonio) echo tests/fuzz/json.dict ;;
    htmlfilter) echo tests/fuzz/html.dict ;;
    formbody | submission) echo tests/fuzz/form.dict ;;
    moodlexml) echo tests/fuzz/moodle.dict ;;
    gift | aiken) echo tests/fuzz/gift.dict ;;
    *) ;;
    esac
}

status=0
for h in "${harnesses[@]}"; do
    corpus=tests/fuzz/corpus/$h
    options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$h-" -print_final_stats=1)
    dict=$(dictionary "$h")
    [[ -n $dict ]] && options+=(-dict="$dict")
    if [[ $mode == merge ]]; then
        echo "fuzz: $h, merging $build_dir/found/$h into $corpus"
        mkdir -p "$build_dir/found/$h"
        run=("$build_dir/bin/fuzz_$h" -merge=1 "${options[@]}" "$corpus" "$build_dir/found/$h")
    elif [[ $mode == 0 ]]; then
        echo "fuzz: $h, replaying its corpus"
        run=("$build_dir/bin/fuzz_$h" -runs=0 "${options[@]}" "$corpus")
    else
        echo "fuzz: $h for ${mode}s"
        mkdir -p "$build_dir/found/$h"
        run=("$build_dir/bin/fuzz_$h" -max_total_time="$mode" "${options[@]}" "$build_dir/found/$h" "$corpus")
    fi
    if "${run[@]}" >"$work/$h.log" 2>&1; then
        grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|^stat::(number_of_executed_units|peak_rss_mb)|MERGE-OUTER: [0-9]+ new files' "$work/$h.log" |
            sed -E 's/ exec\/s: .*//; s/^/fuzz: '"$h"' /'
    else
        status=1
        tail -n 60 "$work/$h.log"
        echo "fuzz: $h FAILED; the input is in $artifacts (once fixed, add it to $corpus as regression-WHAT)" >&2
    fi
done
exit $status
