#pragma once
// Timing for the benchmarks built with the DLL's own toolchain (Google Benchmark is not built
// for it): the median over 15 repetitions of the time one call of `body` takes, in nanoseconds,
// each repetition timing `calls` calls in a row (`body` gets the call's number).
#include <algorithm>
#include <chrono>
#include <vector>

namespace kivrel_bench {

template <typename Body>
double MedianNs(int calls, Body body) {
  constexpr int Repetitions = 15;
  std::vector<double> each;
  for (int r = 0; r < Repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) body(i);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    each.push_back(took.count() / calls);
  }
  std::sort(each.begin(), each.end());
  return each[each.size() / 2];
}

}  // namespace kivrel_bench
