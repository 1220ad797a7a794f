#!/usr/bin/env bash
# Builds the quiz server and its tests with sanitizers in a build folder of
# their own and runs the server, mail and PostgreSQL tests there.
#
#   scripts/sanitize.sh asan    AddressSanitizer and UndefinedBehaviorSanitizer, in ./build-asan
#   scripts/sanitize.sh tsan    ThreadSanitizer, in ./build-tsan
#
# Every program the tests start (pruvex-server too) writes its address,
# leak and thread reports into BUILD/sanitizer-reports; any report fails the
# run, also one from a process whose test passed. Undefined behaviour aborts
# the program where it happens (reported on standard error). ThreadSanitizer cannot see inside the
# uninstrumented Qt; tests/tsan.supp holds what it reports there, and only
# frames of Qt and the system libraries belong in it.
# PRUVEX_SANITIZE_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
asan) sanitize=address,undefined ;;
tsan) sanitize=thread ;;
*)
    echo "usage: scripts/sanitize.sh asan|tsan" >&2
    exit 2
    ;;
esac
build_dir=${PRUVEX_SANITIZE_BUILD_DIR:-build-$1}
tests=(pruvex-cli tst_serverhttp tst_serverhandoff tst_serverlistener tst_serverpublish tst_serveradmin tst_serverresults tst_serverstatistics tst_serverprivacy tst_serverstore tst_mailmessage tst_mailsender
       tst_mailqueue tst_mailserver tst_postgresfaults)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUVEX_SANITIZE="$sanitize" \
    -DPRUVEX_BUILD_EDITOR=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j2 --target "${tests[@]}"

reports=$PWD/$build_dir/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
# The tests start programs through QProcess, whose child runs only until its
# exec; accesses that uninstrumented libraries make through the intercepted
# functions (memcpy, free) cannot be judged without their synchronisation.
export TSAN_OPTIONS="log_path=$reports/tsan:suppressions=$PWD/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:ignore_noninstrumented_modules=1:print_suppressions=0"

status=0
ctest --test-dir "$build_dir" -R '^(tst_server|tst_mail|tst_postgres)' --output-on-failure || status=1
if compgen -G "$reports/*" >/dev/null; then
    status=1
    for report in "$reports"/*; do
        echo "== $report"
        head -n 80 "$report"
    done
    echo "sanitize: $1 reports in $reports" >&2
fi
exit $status
