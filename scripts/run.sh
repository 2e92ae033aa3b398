#!/usr/bin/env bash
# Sets up this machine, builds the program and starts it on the user's own copy of the demonstration
# database (made at the first start in the user's data folder; no build replaces it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
# Without debug information: the libraries are a fraction of the size, and load faster at start.
# The program only: no tests and no benchmarks (also in a build folder configured earlier with them).
"$root/scripts/configure-release.sh" "$root/build" -DCB_BUILD_TESTS=OFF -DCB_BUILD_BENCH=OFF
cmake --build "$root/build"
exec "$root/build/bin/TBK" "$@"
