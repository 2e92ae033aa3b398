#!/usr/bin/env bash
# Sets up this machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests,
# the benchmarks' smoke runs (one tiny iteration of each, "<name>_smoke") among them.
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
ctest --output-on-failure -j"$(nproc)" "$@"
