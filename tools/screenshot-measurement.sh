#!/bin/sh
# Starts the desktop program under a virtual X server on a fresh data folder with the
# simulated measurement device (accelerometers on SimDAQ1, thermocouples on SimDAQ2) and
# its bars shown, runs the default profile at 60 times real time, and saves a picture of
# the main window.
#   tools/screenshot-measurement.sh [build-dir] [output.png]
set -eu
build=${1:-build}
out=${2:-docs/screenshot-measurement.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data"
printf '%s\r\n' "[System Parameters]" "Measurement Backend=simulated" "VIB0=SimDAQ1" "TEMP0=SimDAQ2" \
  "IO Update Rate=1000" "ExtraAccels0=1" "ExtraTemps=1" "ExtraAccels1=1" > "$work/data/chamber.ini"
HOME="$work/home" KELVORA_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1860x1000x24" \
  "$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" \
  --time-scale 60 --screenshot "$out" --screenshot-delay 15000
echo "saved $out"
