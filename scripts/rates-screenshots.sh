#!/usr/bin/env bash
# Makes docs/live-time.png (the statistics row with LiveTime and the dead time)
# and docs/rate-history.png (View > Count-rate history with a selection): the
# program on a virtual display with the built-in test signal.
#   xvfb-run -a -s "-screen 0 1280x800x24" scripts/rates-screenshots.sh [BUILD]
# The pixel positions are those of the window's first size at (0, 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/isotopes.ini" "$work/"
printf '[View]\n' > "$work/velantrix.ini"
cd "$work"
VELANTRIX_SETTINGS="$work/velantrix.ini" "$build/src/ui/velantrix" --test-signal > program.log 2>&1 &
program=$!
sleep 30
# Channels 625..725 of the plot: the 662 peak.
xdotool mousemove 628 290 mousedown 1 mousemove 680 290 mousemove 723 290 mouseup 1
sleep 20
import -window root main.png
convert main.png -crop 1051x140+0+0 +repage "$root/docs/live-time.png"
xdotool key ctrl+h
sleep 15
history=$(xdotool search --name '^Count-rate history$' | tail -1)
eval "$(xdotool getwindowgeometry --shell "$history")"
import -window root history.png
convert history.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/docs/rate-history.png"
kill "$program"
wait "$program" || true
