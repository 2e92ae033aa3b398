#!/usr/bin/env bash
# Sets up this machine, builds and runs every test; this is what CI runs. Two builds:
# - build-test: clang with AddressSanitizer and UndefinedBehaviorSanitizer, every test but the window
#   tests (the benchmarks are built and run by scripts/bench.sh);
# - build-opt: the program as users build it (g++, optimised; scripts/test-optimised.sh) with the window
#   tests (the crawl and the journeys, label "desktop"), which drive the whole program on a desktop.
# Arguments are passed to both ctest runs.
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
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCB_SANITIZE=ON \
  -DCB_BUILD_BENCH=OFF -DCB_DESKTOP_TESTS=OFF
cmake --build "$build"
CB_PACKAGES_CHECKED=1 bash "$root/scripts/test-optimised.sh" --build
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window tests spend most of their time waiting for the desktop, each on its own X server: they
# run beside the other tests rather than taking their turns; their output follows.
desktop_log=$(mktemp)
(cd "$root/build-opt" && ctest --output-on-failure -L desktop -j3 "$@") > "$desktop_log" 2>&1 &
desktop=$!
rc=0
(cd "$build" && ctest --output-on-failure -LE desktop -j"$(nproc)" "$@") || rc=1
wait "$desktop" || rc=1
echo "---- window tests (optimised build) ----"
cat "$desktop_log"
rm -f "$desktop_log"
exit $rc
