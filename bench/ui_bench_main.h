// For benchmarks that use bench/ui_bench_main.cpp: work to run once the benchmarks are done,
// while the application (and its windows) still exist.
#pragma once

#include <functional>

void AtBenchmarksEnd(std::function<void()> work);
