#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; extra arguments go to Google Benchmark
# (whole_bench, which runs whole computations from project files, ignores them and reads
# its options from the environment, QUORVEL_BENCH_INPUTS and the others).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
cmake -S "$ROOT" -B "$ROOT/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
cmake --build "$ROOT/build/bench" -j "$JOBS"
for b in "$ROOT"/build/bench/bench/*_bench; do
  "$b" "$@"
done
