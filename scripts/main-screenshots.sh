#!/usr/bin/env bash
# Makes docs/main-window.png (a calibration in force, the 662 peak fitted, the
# activity), docs/spectrum-log.png (the same on the log10 scale),
# docs/monitor.png (the signal monitor with the DPP settings dialog) and
# docs/input-devices.png (the input device dialog with a sound-server source):
# the program on a virtual display with the built-in test signal, beside a
# PulseAudio server of its own that lists one pipe source.
#   xvfb-run -a -s "-screen 0 1280x800x24" scripts/main-screenshots.sh [BUILD]
# The pixel positions are those of the window's first size at (0, 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime PULSE_RUNTIME_PATH=$work/runtime/pulse HOME=$work
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=no -n --exit-idle-time=-1 --disable-shm=yes \
  --load="module-native-protocol-unix" \
  --load="module-pipe-source source_name=detector file=$work/detector.fifo format=s16le rate=44100 channels=2 source_properties=device.description=Line-in" \
  > "$work/pulse.log" 2>&1 &
server=$!
program=
trap 'kill $program $server 2>/dev/null || true; wait; rm -rf "$work"' EXIT
cp "$root/isotopes.ini" "$work/"
cat > "$work/velantrix.ini" <<'INI'
[Calibration]
ch1=0
ch2=674
E1=0
E2=662
ok=1
[ActivityMeasurements]
Emin=600
Emax=720
bckg=0
slope=2.5
INI
sleep 1
cd "$work"
VELANTRIX_SETTINGS="$work/velantrix.ini" "$build/src/ui/velantrix" --test-signal > program.log 2>&1 &
program=$!
sleep 30
# Channels 625..725 of the plot: the 662 peak.
xdotool mousemove 628 290 mousedown 1 mousemove 680 290 mousemove 723 290 mouseup 1
sleep 15
# Away from the plot, so that no tooltip covers it.
xdotool mousemove 1040 578
sleep 2
import -window root shot.png
convert shot.png -crop 1051x583+0+0 +repage "$root/docs/main-window.png"
xdotool mousemove 400 300 click 3 mousemove 1040 578
sleep 3
import -window root shot.png
convert shot.png -crop 1051x583+0+0 +repage "$root/docs/spectrum-log.png"
xdotool mousemove 400 300 click 3
xdotool key ctrl+p
sleep 4
import -window root shot.png
convert shot.png -crop 1051x583+0+0 +repage "$root/docs/monitor.png"
xdotool key Escape
sleep 1
xdotool key ctrl+i
sleep 3
dialog=$(xdotool search --name '^Select Input Device$' | tail -1)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# Open the list: a click on the combo box's arrow.
xdotool mousemove $((X + 279)) $((Y + 34)) click 1
sleep 1
import -window root shot.png
convert shot.png -crop "$((WIDTH + 20))x$((HEIGHT + 80))+${X}+${Y}" +repage "$root/docs/input-devices.png"
