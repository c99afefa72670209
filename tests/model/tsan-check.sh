#!/bin/sh
# Runs the model tests of a ThreadSanitizer build (configured with -DCMAKE_CXX_FLAGS=-fsanitize=thread
# -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread) and fails when a test fails or when ThreadSanitizer reports
# a race whose racing accesses touch our own code.
#
# Qt comes uninstrumented from the distribution, and its QMutex synchronises through a futex the tool
# cannot see; QThreadPool's internal task queue is therefore reported as racy on every run, with both
# accesses inside QtCore (memmove/realloc called from libQt6Core.so.6). Such reports are printed but do
# not fail the run. Known Qt-internal reports are also silenced by tsan.supp.
#
# usage: tests/model/tsan-check.sh <tsan-build-dir> [test-name...]
# Without test names it runs every model_*tests executable found in the build folder.
set -u
build=${1:?usage: $0 <tsan-build-dir> [test-name...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

if [ "$#" -eq 0 ]; then
    set -- $(find "$build" -type f -perm -u+x -name 'model_*tests' -exec basename {} \; | sort -u)
fi
[ "$#" -gt 0 ] || { echo "tsan-check: no model tests under $build" >&2; exit 1; }

status=0
for test in "$@"; do
    binary=$(find "$build" -type f -name "$test" -perm -u+x | head -n 1)
    if [ -z "$binary" ]; then
        echo "tsan-check: $test not found under $build" >&2
        status=1
        continue
    fi
    echo "tsan-check: running $test"
    TSAN_OPTIONS="suppressions=$here/tsan.supp die_after_fork=0 exitcode=0 log_path=$logs/$test" \
        "$binary" || { echo "tsan-check: $test failed" >&2; status=1; }
done

# A report counts when a frame of one of its racing accesses ("Read of size", "Write of size",
# "Previous ...", "Atomic ...") lies in our source tree.
for log in "$logs"/*; do
    [ -e "$log" ] || continue
    cat "$log"
    if awk -v root="$source_root/" '
        /^WARNING: ThreadSanitizer/ { access = 0 }
        /^  (Read|Write|Previous|Atomic)/ { access = 1; next }
        /^  [A-Z]/ { access = 0 }
        access && /#[0-9]+ / && index($0, root) && !index($0, root "tests/support/") { found = 1 }
        END { exit found ? 0 : 1 }' "$log"; then
        echo "tsan-check: ThreadSanitizer reported a race in our code ($log)" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "tsan-check: model tests passed under ThreadSanitizer"
exit "$status"
