#!/bin/sh
# Runs the model tests of a ThreadSanitizer build (configured with -DCMAKE_CXX_FLAGS=-fsanitize=thread
# -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread) and fails when a test fails or when ThreadSanitizer reports
# a race whose racing accesses touch our own code.
#
# Qt comes uninstrumented from the distribution, and its QMutex synchronises through a futex the tool
# cannot see. Our own hand-offs between threads (platform::postToMainThread, platform::WorkerPool) pass
# through a std::mutex the tool does see; what is left inside Qt's own bookkeeping is silenced by
# tsan.supp. Reports whose racing accesses lie entirely inside Qt or the C++ library are printed but do
# not fail the run.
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

# A data race counts when a frame of one of its racing accesses ("Read of size", "Write of size",
# "Previous ...", "Atomic ...") lies in our source tree; any other report (a lock-order inversion, a
# use after free...) counts when any of its frames does. Frames name their file as the compiler saw it:
# relative to the build folder with Ninja ("../src/model/AppModel.cpp:12"), absolute otherwise.
build_root=$(cd "$build" && pwd)
ours() {
    awk -v root="$source_root/" -v build="$build_root/" '
        function resolve(path,    parts, n, i, out, depth, stack) {
            if (substr(path, 1, 1) != "/")
                path = build path
            n = split(path, parts, "/")
            depth = 0
            for (i = 1; i <= n; i++) {
                if (parts[i] == "" || parts[i] == ".")
                    continue
                if (parts[i] == "..") {
                    if (depth > 0)
                        depth--
                    continue
                }
                stack[++depth] = parts[i]
            }
            out = ""
            for (i = 1; i <= depth; i++)
                out = out "/" stack[i]
            return out
        }
        function inOurTree(line,    file) {
            if (line !~ /#[0-9]+ / || NF < 3)
                return 0
            file = $(NF - 1)
            if (sub(/(:[0-9]+)+$/, "", file) == 0)
                return 0 # no source position ("<null>")
            file = resolve(file)
            return index(file, root) == 1 && index(file, root "tests/support/") != 1
        }
        /^WARNING: ThreadSanitizer/ { access = 0; race = ($0 ~ /data race/) }
        /^  (Read|Write|Previous|Atomic)/ { access = 1; next }
        /^  [A-Z]/ { access = 0 }
        (access || !race) && inOurTree($0) { found = 1 }
        END { exit found ? 0 : 1 }' "$1"
}

for log in "$logs"/*; do
    [ -e "$log" ] || continue
    cat "$log"
    if ours "$log"; then
        echo "tsan-check: ThreadSanitizer reported a race in our code ($log)" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "tsan-check: model tests passed under ThreadSanitizer"
exit "$status"
