#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   1. the whole suite with g++ (unit, integration and window tests, offscreen);
#   2. the main windows on a real X server under a window manager with real input
#      (tools/x11-stage.sh);
#   3. the libraries below the user interface with clang under AddressSanitizer and
#      UndefinedBehaviorSanitizer, with every fuzz target replaying its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600)
bash tools/x11-stage.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVEXA_SANITIZE=ON -DVEXA_WITH_UI=OFF -DVEXA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 900)
