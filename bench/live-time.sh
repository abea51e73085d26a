#!/usr/bin/env bash
# Live-time validation: generated recordings of one line well above the
# threshold (no noise, no continuum, no sync) at several pulse shapes and rates,
# run through velantrix-dpp; prints a Markdown table of the true rate (the
# generator's), the raw rate (counts per real second), the corrected rate
# (counts per live second) and the dead time.
# usage: bench/live-time.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
tools="$build/src/tools"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "| front / tail [samples] | true [1/s] | raw [1/s] | corrected [1/s] | corrected error | dead time | reliable |"
echo "|---|---|---|---|---|---|---|"
for shape in 8:25 10:40 12:60 6:15; do
  front=${shape%:*}
  tail=${shape#*:}
  for rate in 300 1000 2000 3000 5000; do
    pulses=$("$tools/velantrix-gen" "$tmp/r.wav" --seconds "$seconds" --rate "$rate" \
      --line 662:1:7 --compton 0:0 --noise 0 --sync 0 --dip 0 --rise "$front" --decay "$tail" \
      --seed 7 | sed -n 's/.* \([0-9]*\) pulses,.*/\1/p')
    "$tools/velantrix-dpp" --summary "$tmp/s.json" "$tmp/r.wav" >/dev/null
    jq -r --argjson pulses "$pulses" --arg shape "$front / $tail" '
      ($pulses / .real_time) as $true
      | (.total_pulses / .real_time) as $raw
      | (.total_pulses / .live_time) as $corr
      | "| \($shape) | \($true | round) | \($raw | round) | \($corr | round) | \((($corr / $true - 1) * 1000 | round) / 10) % | \(((1 - .live_time / .real_time) * 1000 | round) / 10) % | \(if .live_time_reliable then "yes" else "**no**" end) |"
    ' "$tmp/s.json"
  done
done
