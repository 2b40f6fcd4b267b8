#!/bin/sh
# Starts the desktop program under a virtual X server of a laptop's size on a fresh data
# folder, runs the default profile at 60 times real time, opens two more graphs
# (Ctrl+N), tiles the four (Window > Tile), hides the big display (Ctrl+B) and saves a picture of the whole screen: the
# check that tiled graphs keep their legends whole. SCALE=1.5 draws at 1.5 times the size.
#   tools/screenshot-tiled.sh [build-dir] [output.png] [WIDTHxHEIGHT]
set -eu
build=$(cd "${1:-build}" && pwd)
out=$(realpath -m "${2:-docs/screenshot-tiled.png}")
screen=${3:-1280x800}
width=${screen%x*}
height=${screen#*x}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data"
cat > "$work/run.sh" <<RUN
"$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" --time-scale 60 \
  --screenshot "$out" --screenshot-delay 16000 &
sleep 7
# The main window takes the keys (no window manager gives it the focus).
xdotool search --name '^Kelvora' windowfocus
sleep 1
xdotool key ctrl+b
sleep 1
xdotool key ctrl+n
sleep 1
xdotool key ctrl+n
sleep 1
xdotool key alt+w
sleep 0.5
xdotool key t
wait
RUN
HOME="$work/home" KELVORA_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_SCALE_FACTOR="${SCALE:-1}" \
  timeout 90 xvfb-run -a -s "-screen 0 ${screen}x24" sh "$work/run.sh"
echo "saved $out"
