// The entry of the benchmarks that need windows: the window layer's application on the
// offscreen screen unless another platform is asked for.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/application.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    vexa::ui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
