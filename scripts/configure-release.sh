#!/usr/bin/env bash
# Configures a build folder as users build the program: the default compiler (g++), Release.
# Usage: configure-release.sh <folder> [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
# A folder configured with clang is made afresh (CMake cannot change the compiler of a folder).
if [ -f "$dir/CMakeCache.txt" ] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
env -u CC -u CXX cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
