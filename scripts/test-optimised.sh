#!/usr/bin/env bash
# Builds the program as users build it (scripts/run.sh: the default compiler, g++, optimised) together with
# the test programs, and runs the window tests on it (the crawl and the journeys, label "desktop"):
# timing, focus and optimisation faults show in the build users run. With --all, every test program is
# built and run. Arguments after that are passed to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
all=0
if [ "${1:-}" = "--all" ]; then
  all=1
  shift
fi
opt="$root/build-opt"
# A folder configured with clang is made afresh (CMake cannot change the compiler of a folder).
if [ -f "$opt/CMakeCache.txt" ] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$opt/CMakeCache.txt"; then
  rm -rf "$opt"
fi
env -u CC -u CXX cmake -S "$root" -B "$opt" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCB_BUILD_TESTS=ON -DCB_BUILD_BENCH=OFF
export QT_QPA_PLATFORM=offscreen
cd "$opt"
if [ "$all" = 1 ]; then
  cmake --build .
  ctest --output-on-failure -j"$(nproc)" "$@"
else
  cmake --build . --target crawl_tests journeys_tests
  # The window tests mostly wait for the desktop: they run side by side.
  ctest --output-on-failure -L desktop -j3 "$@"
fi
