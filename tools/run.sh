#!/usr/bin/env bash
# Installs what is needed, builds the suite and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/VexaPhoneZunari ]; then
  exec build/bin/VexaPhoneZunari "$@"
fi
echo "The main program is not built yet; the libraries in build/bin/ are:"
ls build/bin
