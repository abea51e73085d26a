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

# Without a sound input the window has nothing to record: it runs the built-in
# test signal then, for this session only, and says so in its title.
inputs=$(build/src/tools/velantrix-dpp --list-devices 2>/dev/null || true)
args=()
if ! grep -q '^[0-9]' <<<"$inputs"; then
  echo "No sound input found (no sound server is running, or it lists no input):"
  echo "starting the window with the built-in test signal (velantrix --test-signal)."
  echo "What it shows is synthetic, not a measurement; the window title says so."
  args=(--test-signal)
fi

# The program looks for isotopes.ini in its working directory and keeps its
# settings beside the executable (build/src/ui/velantrix.ini).
cd build/src/ui
exec ./velantrix "${args[@]}"
