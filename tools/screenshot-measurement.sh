#!/bin/sh
# Starts the desktop program under a virtual X server on a fresh data folder with the
# simulated measurement device (accelerometers 1-4 on SimDAQ1, 5-8 on SimDAQ3,
# thermocouples on SimDAQ2) and its bars shown, runs the default profile with eight
# thermocouples and eight accelerometers in use at 60 times real time, and saves a
# picture of the main window.
#   tools/screenshot-measurement.sh [build-dir] [output.png]
set -eu
build=${1:-build}
out=${2:-docs/screenshot-measurement.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data"
export HOME="$work/home" KELVORA_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
printf '%s\r\n' "[System Parameters]" "Measurement Backend=simulated" "VIB0=SimDAQ1" "VIB1=SimDAQ3" \
  "TEMP0=SimDAQ2" "IO Update Rate=1000" "ExtraAccels0=1" "ExtraTemps=1" "ExtraAccels1=1" > "$work/data/chamber.ini"
# A moment of a headless run writes the default profile; its channels 1-8 are put in use.
cli="$build/bin/kelvora-cli"
"$cli" --data-path "$work/data" run --speed 1000 --until-minutes 0.05 > /dev/null 2>&1 || true
profile="$work/data/Profiles/Default.qcp"
"$cli" dump "$profile" > "$work/profile.json"
python3 - "$work/profile.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
for key in ("tempInUse", "vibInUse"):
    p[key] = [i < 8 for i in range(len(p[key]))]
json.dump(p, open(sys.argv[1], "w"))
PY
"$cli" convert "$work/profile.json" "$profile"
xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$build/bin/kelvora" --new-instance --no-splash --data-path "$work/data" \
  --time-scale 60 --screenshot "$out" --screenshot-delay 15000
echo "saved $out"
