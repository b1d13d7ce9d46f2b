#!/usr/bin/env bash
# Builds and runs the benchmarks (optimised, with the reference libraries).
# Usage: scripts/bench.sh [BENCHMARK-EXECUTABLE-NAME...]
source "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
dir=$PLOXA_ROOT/build-bench
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Release -DPLOXA_BENCH=ON -DPLOXA_TESTS=OFF
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <(find "$dir/bench" -type f -name 'bench_*' -perm -u+x -printf '%f\n' | sort)
fi
for n in "${names[@]}"; do
  bin=$(find "$dir/bench" -type f -name "$n" | head -n1)
  echo "== $n"
  if [ "$n" = bench_startup ]; then
    # A driver of its own: it builds its quizzes, runs each case in a child
    # process, round after round, and prints the medians. The same start-up
    # under Xvfb, with the real program files: bench/startup_xvfb.sh.
    QT_QPA_PLATFORM=offscreen "$bin" --work "$dir/startup-quizzes"
    continue
  fi
  "$bin" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
done
