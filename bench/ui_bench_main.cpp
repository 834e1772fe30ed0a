// The entry of the benchmarks that need windows: the window layer's application on the
// offscreen screen unless another platform is asked for.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/ui_bench_main.h"
#include "platform/ui/application.h"

namespace {

std::vector<std::function<void()>>& EndWork() {
    static std::vector<std::function<void()>> work;
    return work;
}

}  // namespace

void AtBenchmarksEnd(std::function<void()> work) {
    EndWork().push_back(std::move(work));
}

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    vexa::ui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = EndWork().rbegin(); it != EndWork().rend(); ++it) {
        (*it)();
    }
    return 0;
}
