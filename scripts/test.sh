#!/usr/bin/env bash
# Sets up this machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests,
# the benchmarks' smoke runs (one tiny iteration of each, "<name>_smoke") among them. Then builds the program
# as users build it (scripts/run.sh: g++, optimised) and runs the window tests (the crawl and the journeys,
# label "desktop") on that build as well. Arguments are passed to the sanitizer build's ctest.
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

# The optimised build: run.sh's compiler and settings, with the test programs of the window tests.
opt="$root/build-opt"
if [ -f "$opt/CMakeCache.txt" ] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$opt/CMakeCache.txt"; then
  rm -rf "$opt"
fi
env -u CC -u CXX cmake -S "$root" -B "$opt" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCB_BUILD_TESTS=ON -DCB_BUILD_BENCH=OFF
cmake --build "$opt" --target crawl_tests journeys_tests

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window tests spend most of their time waiting for the desktop (each on its own X server): those of
# both builds run beside the other tests rather than taking their turns.
jobs=$(nproc)
san_log=$(mktemp)
opt_log=$(mktemp)
(cd "$build" && ctest --output-on-failure -L desktop -j3) > "$san_log" 2>&1 &
san_desktop=$!
(cd "$opt" && ctest --output-on-failure -L desktop -j3) > "$opt_log" 2>&1 &
opt_desktop=$!
rc=0
(cd "$build" && ctest --output-on-failure -LE desktop -j"$jobs" "$@") || rc=1
wait "$san_desktop" || rc=1
echo "---- window tests, sanitizer build ----"
cat "$san_log"
wait "$opt_desktop" || rc=1
echo "---- window tests, optimised build ----"
cat "$opt_log"
rm -f "$san_log" "$opt_log"
exit $rc
