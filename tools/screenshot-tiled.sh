#!/bin/sh
# Drives the desktop program under a virtual X server of a laptop's size on a fresh data
# folder, as a person would with keys and clicks (xdotool), and saves a picture of the
# whole screen. SCALE=1.5 draws at 1.5 times the size.
#
# tiled (the default): runs the default profile at 60 times real time, hides the big
#   display (Ctrl+B), opens two more graphs (Ctrl+N) and tiles the four (Window > Tile):
#   the check that tiled graphs keep their legends whole.
# walk: first records an earlier run with kelvora-cli; then runs the default profile
#   (F9), places the base and current cursors on the temperature graph, reads the slope
#   (PgDn twice) in the cursor window (Ctrl+D), adds an annotation (Ins), prints the graph
#   to a PDF file through the print dialog (File > Print Active Graph), opens the earlier
#   run's data file beside the running test (File > Open Data) and tiles the windows.
#   The printed page is saved beside the picture as NAME-print.pdf and NAME-print.png.
#   Its clicks are placed for a 1280x800 screen at scale 1.
#   tools/screenshot-tiled.sh [build-dir] [output.png] [WIDTHxHEIGHT] [tiled|walk]
set -eu
build=$(cd "${1:-build}" && pwd)
out=$(realpath -m "${2:-docs/screenshot-tiled.png}")
screen=${3:-1280x800}
mode=${4:-tiled}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data"
export HOME="$work/home" KELVORA_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_SCALE_FACTOR="${SCALE:-1}"
# The main window takes the keys (no window manager gives it the focus).
focus="xdotool search --name '^Kelvora\$' windowfocus"

if [ "$mode" = tiled ]; then
  cat > "$work/run.sh" <<RUN
"$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" --time-scale 60 \
  --screenshot "$out" --screenshot-delay 16000 &
sleep 7
$focus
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
else
  # The earlier run: the whole default profile, recorded in the same data folder.
  "$build/bin/kelvora-cli" --data-path "$work/data" run --speed 600 >/dev/null
  old=$(find "$work/data/Data" -name '*.qcd' | sort | tail -n 1)
  pdf="${out%.png}-print.pdf"
  rm -f "$pdf"
  cat > "$work/run.sh" <<RUN
grab() { /usr/bin/python3 -c "import sys; from PIL import ImageGrab; ImageGrab.grab().save(sys.argv[1])" "\$1"; }
"$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" --time-scale 60 &
app=\$!
sleep 5
$focus
xdotool key F9                                   # Run Test
sleep 6
xdotool mousemove 395 300 click 1                # current cursor near the start ...
sleep 0.5
xdotool key Home                                 # ... made the base cursor
xdotool mousemove 440 300 click 1                # the current cursor five minutes on
sleep 0.5
xdotool key Next Next                            # delta, then slope
sleep 0.5
xdotool key ctrl+d                               # the Graph Cursor window
sleep 1
xdotool search --name '^Graph Cursor\$' windowsize 470 150 windowmove 795 615
$focus
xdotool key Insert                               # the read-out as an annotation
sleep 1
xdotool mousemove 19 8 click 1                   # File
sleep 0.7
xdotool mousemove 94 275 click 1                 # Print Active Graph...
sleep 1.5
xdotool mousemove 610 367 click 1                # the output file of "Print to File (PDF)"
xdotool key ctrl+a
xdotool type --delay 10 "$pdf"
xdotool mousemove 621 408 click 1                # Print
sleep 2
$focus
xdotool mousemove 19 8 click 1                   # File
sleep 0.7
xdotool mousemove 71 51 click 1                  # Open Data...
sleep 1.5
xdotool key ctrl+a
xdotool type --delay 10 "$old"
xdotool key Return
sleep 2
$focus
xdotool key alt+w
sleep 0.5
xdotool key t                                    # Window > Tile
sleep 1
xdotool mousemove 540 79 click 1                 # the live temperature graph in front again
xdotool search --name '^Graph Cursor\$' windowsize 470 150 windowmove 795 615
sleep 1.5
grab "$out"
kill \$app
RUN
fi
timeout 120 xvfb-run -a -s "-screen 0 ${screen}x24" sh "$work/run.sh"
if [ "$mode" = walk ]; then
  test -s "$pdf" || { echo "no printed file $pdf" >&2; exit 1; }
  pdftoppm -png -r 50 -singlefile "$pdf" "${pdf%.pdf}"
  echo "printed $pdf"
fi
echo "saved $out"
