#!/usr/bin/env bash
# Time from starting the window until it is shown, on a virtual display
# (Xvfb) with no sound server reachable: the program must not wait for the
# sound system before showing its window.
# usage: bench/window-startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build-rel}
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$build/src/ui" && pwd)/velantrix
tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

cc -O2 -o "$tmp/window-map-time" "$here/window-map-time.c" -lX11
mkdir -p "$tmp/run" "$tmp/home"
chmod 700 "$tmp/run"
cp "$here/../isotopes.ini" "$tmp/"
exec 3<> "$tmp/displayfd"
Xvfb -displayfd 3 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  display=$(head -n1 "$tmp/displayfd" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.05
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

times=()
cd "$tmp"
for _ in $(seq "$runs"); do
  t=$(DISPLAY=":$display" XDG_RUNTIME_DIR="$tmp/run" HOME="$tmp/home" \
    VELANTRIX_SETTINGS="$tmp/velantrix.ini" PULSE_SERVER=unix:/nonexistent \
    "$tmp/window-map-time" "$program" 2>/dev/null)
  times+=("$t")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "window shown after (ms, $runs runs, no sound server): $(echo "$sorted" | tr '\n' ' ')"
echo "median: $(echo "$sorted" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}') ms"
