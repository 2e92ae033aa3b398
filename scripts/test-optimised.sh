#!/usr/bin/env bash
# Builds the program as users build it (scripts/run.sh: the default compiler, g++, optimised) together with
# the window tests (the crawl and the journeys, label "desktop") and runs them: timing, focus and
# optimisation faults show in the build users run. With --all, every test program is built and run;
# with --build, the window tests are only built (the test command runs them). Arguments after that are
# passed to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The test command has installed the packages already.
[ -n "${CB_PACKAGES_CHECKED:-}" ] || "$root/scripts/install-packages.sh"
mode=desktop
case "${1:-}" in
  --all) mode=all; shift ;;
  --build) mode=build; shift ;;
esac
opt="$root/build-opt"
"$root/scripts/configure-release.sh" "$opt" -DCB_BUILD_TESTS=ON -DCB_DESKTOP_TESTS=ON -DCB_BUILD_BENCH=OFF
export QT_QPA_PLATFORM=offscreen
cd "$opt"
case "$mode" in
  all)
    cmake --build .
    ctest --output-on-failure -j"$(nproc)" "$@"
    ;;
  build)
    cmake --build . --target crawl_tests journeys_tests
    ;;
  desktop)
    cmake --build . --target crawl_tests journeys_tests
    # The window tests mostly wait for the desktop: they run side by side.
    ctest --output-on-failure -L desktop -j3 "$@"
    ;;
esac
