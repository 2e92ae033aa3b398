#!/bin/sh
# Builds the libFuzzer target for the enquiry-language parser with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer). Not part of the CMake build or CI.
#   tests/fuzz/build_expr_fuzz.sh [output folder]
#   <output folder>/expr_parse_fuzz -dict=tests/fuzz/expr.dict -max_total_time=600 <corpus> tests/fuzz/expr_corpus
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-"$ROOT/build-fuzz"}
CXX=${CXX:-clang++}
mkdir -p "$OUT"
# shellcheck disable=SC2046
"$CXX" -std=c++20 -g -O1 -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$ROOT" $(pkg-config --cflags Qt6Core) \
    "$ROOT"/platform/runtime/*.cpp "$ROOT"/common/*.cpp \
    "$ROOT"/datalib/expr/*.cpp "$ROOT"/datalib/engine/*.cpp \
    "$ROOT"/tests/fuzz/expr_parse_fuzz.cpp \
    $(pkg-config --libs Qt6Core) -ldl -o "$OUT/expr_parse_fuzz"
echo "built $OUT/expr_parse_fuzz"
