#!/bin/sh
# Starts the desktop program under a virtual X server on a fresh data folder, runs the
# default profile on the simulated chamber at 60 times real time, and saves a picture
# of the whole screen (main window and big display).
#   tools/screenshot.sh [build-dir] [output.png]
set -eu
build=${1:-build}
out=${2:-docs/screenshot-main.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data"
HOME="$work/home" KELVORA_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1860x860x24" \
  "$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" \
  --time-scale 60 --screenshot "$out" --screenshot-delay 15000
echo "saved $out"
