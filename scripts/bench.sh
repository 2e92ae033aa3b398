#!/usr/bin/env bash
# Builds the benchmarks in an optimised build (build-bench: g++, Release, as users build the program) and
# runs them. With --smoke each runs once on small data (the CTest tests "<name>_smoke", no figures
# checked); otherwise the benchmarks named (all when none are) run in full and print their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
fi
b="$root/build-bench"
"$root/scripts/configure-release.sh" "$b" -DCB_BUILD_TESTS=ON -DCB_DESKTOP_TESTS=OFF -DCB_BUILD_BENCH=ON
mapfile -t all < <(cd "$root/bench" && ls -- *_bench.cpp | sed 's/\.cpp$//')
names=("$@")
[ ${#names[@]} -gt 0 ] || names=("${all[@]}")
for n in "${names[@]}"; do
  if [ ! -f "$root/bench/$n.cpp" ]; then
    echo "No benchmark named $n (see bench/*_bench.cpp)" >&2
    exit 2
  fi
done
cmake --build "$b" --target "${names[@]}"
export QT_QPA_PLATFORM=offscreen
if [ "$smoke" = 1 ]; then
  cd "$b"
  ctest --output-on-failure -j"$(nproc)" -R "^($(IFS='|'; echo "${names[*]}"))_smoke\$"
else
  for n in "${names[@]}"; do
    "$b/bin/$n"
  done
fi
