#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   1. the programs and libraries with g++, as the suite ships them (RelWithDebInfo, into
#      build/, target vexa_programs: no tests, benchmarks or fuzz targets);
#   2. everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer (into
#      build-asan/), where every test runs, the window, page and program tests included
#      (offscreen, browsers through Qt WebEngine), and every fuzz target replays its seed
#      corpus (fuzz/<area>/);
#   3. the main windows of that build on a real X server under a window manager with real
#      input (tools/x11-stage.sh).
# The sanitizers' settings and LeakSanitizer's list of leaks that are not ours
# (tools/lsan-suppressions.txt) are part of every test's environment (cmake/VexaTargets.cmake),
# so ctest in build-asan/ runs the same on its own. CTEST_PARALLEL_LEVEL, when set, is how many
# test programs run at once (else one per processor). Qt WebEngine's helper processes are not
# instrumented; the browser side in the test process is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

build_programs() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs" --target vexa_programs
}

build_sanitized() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVEXA_SANITIZE=ON -DVEXA_WITH_UI=ON -DVEXA_BUILD_TESTS=ON -DVEXA_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs"
}

run_sanitized_tests() {
  (cd build-asan && ctest -j "${CTEST_PARALLEL_LEVEL:-$jobs}" --output-on-failure --timeout 900)
  bash tools/x11-stage.sh build-asan
}

build_programs
build_sanitized
run_sanitized_tests
