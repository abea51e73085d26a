#!/usr/bin/env bash
# Throughput of velantrix-dpp on a recording already in the page cache, with the
# low-pass off (the default) and on at 20 kHz, against md5sum reading the same file.
# The runs take turns so that a change in the machine's load hits all three alike;
# the figures are medians, of the wall-clock time and of the CPU time (which a
# busy machine disturbs less).
# usage: bench/dpp-throughput.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
build=${1:-build}
seconds=${2:-300}
runs=${3:-7}
tools="$build/src/tools"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tools/velantrix-gen" "$tmp/rec.wav" --seconds "$seconds" --rate 2000 >/dev/null
printf '[Settings]\nLPF_on=1\nLPF_Hz=20000\n' >"$tmp/lpf.ini"
cat "$tmp/rec.wav" >/dev/null  # into the page cache

# Prints "wall cpu": the elapsed time and the user plus system time, in seconds.
time_of() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$t" | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$tmp/off" && : >"$tmp/on" && : >"$tmp/md5"
for _ in $(seq "$runs"); do
  time_of "$tools/velantrix-dpp" --spectrum "$tmp/s.csv" --summary "$tmp/s.json" "$tmp/rec.wav" >>"$tmp/off"
  time_of "$tools/velantrix-dpp" --settings "$tmp/lpf.ini" --spectrum "$tmp/s.csv" \
    --summary "$tmp/s.json" "$tmp/rec.wav" >>"$tmp/on"
  time_of md5sum "$tmp/rec.wav" >>"$tmp/md5"
done
for f in off on md5; do
  declare "${f}_wall=$(cut -d' ' -f1 <"$tmp/$f" | median)"
  declare "${f}_cpu=$(cut -d' ' -f2 <"$tmp/$f" | median)"
done

frames=$((seconds * 44100))
echo "recording: $seconds s, $frames stereo frames ($((2 * frames)) samples), $(stat -c %s "$tmp/rec.wav") bytes"
echo "medians of $runs runs; wall clock, and in brackets CPU time (user + system):"
report() {
  printf '  %-22s %.3f s (%.3f s) = %.1f M samples/s per wall second (%.0f x real time); %.2f (%.2f) x md5sum\n' \
    "$1" "$2" "$3" "$(echo "2 * $frames / $2 / 1000000" | bc -l)" "$(echo "$seconds / $2" | bc -l)" \
    "$(echo "$2 / $md5_wall" | bc -l)" "$(echo "$3 / $md5_cpu" | bc -l)"
}
report "low-pass off:" "$off_wall" "$off_cpu"
report "low-pass on (20 kHz):" "$on_wall" "$on_cpu"
printf '  %-22s %.3f s (%.3f s)\n' "md5sum:" "$md5_wall" "$md5_cpu"
