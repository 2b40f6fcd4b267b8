#!/bin/sh
# Starts the desktop program under a virtual X server on a fresh data folder, opens
# Test > New Test from the toolbar, types a four-segment profile into the segment table
# with the keyboard as an operator would (xdotool), and saves the picture of the editor.
# With "vibration" it runs the edition with the vibration-application link and makes the
# third segment start a vibration test.
#   tools/screenshot-editor.sh [build-dir] [output.png] [vibration]
set -eu
build=$(cd "${1:-build}" && pwd)
out=$(realpath -m "${2:-docs/screenshot-editor.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data"
crop="10, 46, 1503, 683"
if [ "${3:-}" = vibration ]; then
  printf 'KELVORA MACHINE STORE 1\n[]\n"Vendor"=dword:00000003\n' > "$work/config/machine.reg"
fi
cat > "$work/type.sh" <<'TYPE'
sleep 4
xdotool mousemove 33 43 click 1          # New Test, the first toolbar button
sleep 2
xdotool mousemove 119 142 click 1        # the time cell of row 0
sleep 0.5
t() { case "$1" in -*) xdotool key minus; xdotool type --delay 60 "${1#-}";; *) xdotool type --delay 60 "$1";; esac; }
k() { xdotool key --delay 120 "$@"; }
t 0; k Tab; t 23; k Tab; t 50; k Tab; t off; k Return
for row in "30 85 85" "60 85 85" "30 -40 off" "45 23 50"; do
  set -- $row
  k Insert Home Right
  t "$1"; k Tab; t "$2"; k Tab; t "$3"; k Return
done
TYPE
if [ "${3:-}" = vibration ]; then
  cat >> "$work/type.sh" <<'TYPE'
k ctrl+Home Down Down F2                 # the kind of row 2
t START; k Return Up                     # Enter moved down a row
k End Left                               # its vibration test, left of the buttons
t "/srv/tests/Sine sweep.qsp"; k Return
xdotool search --name "Chamber Define" windowsize 1840 640   # wider, for the extra columns
TYPE
  crop="10, 46, 1843, 683"
fi
bus=""
standin=""
if [ "${3:-}" = vibration ]; then
  # The stand-in vibration application on a bus of this run's own.
  bus="dbus-run-session --"
  standin="\"$build/bin/oscivane-standin\" >/dev/null & sleep 1"
fi
cat > "$work/run.sh" <<RUN
$standin
"$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" \
  --screenshot "$work/screen.png" --screenshot-delay 25000 &
sh "$work/type.sh"
sleep 30
RUN
# The program asks about the unsaved profile when the picture is taken; the time-out
# ends it there.
HOME="$work/home" KELVORA_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  timeout 60 xvfb-run -a -s "-screen 0 1860x960x24" $bus sh "$work/run.sh" || true
/usr/bin/python3 -c "import sys; from PIL import Image; Image.open(sys.argv[1]).crop(($crop)).save(sys.argv[2])" \
  "$work/screen.png" "$out"
echo "saved $out"
