#!/usr/bin/env bash
# Throughput of velantrix-dpp on a recording already in the page cache.
# usage: bench/dpp-throughput.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-300}
tools="$build/src/tools"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tools/velantrix-gen" "$tmp/rec.wav" --seconds "$seconds" --rate 2000 >/dev/null
cat "$tmp/rec.wav" >/dev/null  # into the page cache
best=""
for _ in 1 2 3 4 5; do
  start=$(date +%s.%N)
  "$tools/velantrix-dpp" --spectrum "$tmp/s.csv" --summary "$tmp/s.json" "$tmp/rec.wav" >/dev/null
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
done
frames=$((seconds * 44100))
echo "recording: $seconds s, $frames stereo frames ($((2 * frames)) samples)"
printf 'best of 5: %.3f s = %.1f M samples/s (%.1f M frames/s, %.0f x real time)\n' "$best" \
  "$(echo "2 * $frames / $best / 1000000" | bc -l)" "$(echo "$frames / $best / 1000000" | bc -l)" \
  "$(echo "$seconds / $best" | bc -l)"
