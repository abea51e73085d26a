#!/usr/bin/env bash
# Makes docs/calibration-dialog.png and docs/energy-axis.png: the program on a
# virtual display with the built-in test signal, the 662 peak selected and
# fitted, Settings > Energy calibration... filled from the fit and the isotope
# list, applied, and the plot with the energy axis and two isotope markers.
#   xvfb-run -a -s "-screen 0 1280x800x24" scripts/calibration-screenshots.sh [BUILD]
# The pixel positions are those of the window's first size at (0, 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/isotopes.ini" "$work/"
printf '[View]\nEnergyAxis=1\nIsotopeLines=Cs-137,Am-241\n' > "$work/velantrix.ini"
cd "$work"
VELANTRIX_SETTINGS="$work/velantrix.ini" "$build/src/ui/velantrix" --test-signal > program.log 2>&1 &
program=$!
sleep 40
# Channels 625..725 of the plot: the 662 peak.
xdotool mousemove 628 290 mousedown 1 mousemove 680 290 mousemove 723 290 mouseup 1
sleep 3
xdotool key ctrl+e
sleep 2
dialog=$(xdotool search --name '^Energy calibration$' | tail -1)
xdotool mousemove --window "$dialog" 10 10
sleep 1
# Point 1: the fitted centre and Cs-137 from the list; point 2: channel 0 at 0 keV; Ok.
xdotool key Tab space Tab Tab
sleep 0.5
xdotool type Cs
xdotool key Tab
xdotool type 0
xdotool key Tab Tab
xdotool type 0
xdotool key Tab Tab space
sleep 2
eval "$(xdotool getwindowgeometry --shell "$dialog")"
import -window root dialog.png
convert dialog.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/docs/calibration-dialog.png"
xdotool key Return
sleep 6
import -window root plot.png
convert plot.png -crop 1051x583+0+0 +repage "$root/docs/energy-axis.png"
kill "$program"
wait "$program" || true
