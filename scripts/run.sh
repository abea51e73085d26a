#!/usr/bin/env bash
# Installs the dependencies, builds Velantrix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the window needs a desktop session (or 'xvfb-run -a scripts/run.sh')."
  echo "Processing a generated Cs-137-like recording with the command-line tool instead:"
  build/src/tools/velantrix-gen build/demo.wav --seconds 30
  exec build/src/tools/velantrix-dpp --spectrum build/demo-spectrum.csv --big build/demo.big \
    --summary build/demo-summary.json --fit 600:740 --refine 8 build/demo.wav
fi

# The program looks for isotopes.ini in its working directory and keeps its
# settings beside the executable (build/src/ui/velantrix.ini).
cd build/src/ui
exec ./velantrix
