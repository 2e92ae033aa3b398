#!/usr/bin/env bash
# Sets up this machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests,
# the benchmarks' smoke runs (one tiny iteration of each, "<name>_smoke") among them. Arguments are passed
# to ctest. scripts/test-optimised.sh runs the window tests on the optimised build users run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
build="$root/build-test"
# clang compiles this tree several times faster than g++ with the sanitizers, and its stricter
# checks fail here rather than in the fuzz build. A build folder configured with another compiler
# is made afresh (CMake cannot change the compiler of a folder).
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCB_SANITIZE=ON -DCB_BUILD_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# The window tests (label "desktop") spend most of their time waiting for the desktop, each on its own
# X server: they run beside the other tests rather than taking their turns; their output follows.
desktop_log=$(mktemp)
ctest --output-on-failure -L desktop -j3 "$@" > "$desktop_log" 2>&1 &
desktop=$!
rc=0
ctest --output-on-failure -LE desktop -j"$(nproc)" "$@" || rc=1
wait "$desktop" || rc=1
echo "---- window tests ----"
cat "$desktop_log"
rm -f "$desktop_log"
exit $rc
