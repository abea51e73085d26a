#!/usr/bin/env bash
# Installs the dependencies, builds Velantrix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
# Until the window lands: process a generated Cs-137-like recording with 10 Hz sync.
build/src/tools/velantrix-gen build/demo.wav --seconds 30
exec build/src/tools/velantrix-dpp --spectrum build/demo-spectrum.csv --big build/demo.big \
  --summary build/demo-summary.json build/demo.wav
