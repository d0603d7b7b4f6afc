#!/usr/bin/env bash
# Builds the programs, puts the sample distribution medium together (build/medium) and
# starts its SETUP.EXE under Wine. With a display ($DISPLAY set) the windows appear there
# and the command waits until the program ends. Without one, it runs under its own Xvfb:
# a scripted user goes through the install and the uninstall of the sample product, and
# a screenshot of each state is saved in build/screens.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target setupmedium
cmake --preset win64-release >/dev/null
cmake --build --preset win64-release --target setup startnote

medium="$root/build/medium"
scripts/make-medium.sh build/win64-release/setup/setup.exe build/win64-release/startnote/startnote.exe \
  build/native/tools/medium/setupmedium "$medium"

. scripts/wine-env.sh "$root/build/wine-run"
wine_prepare_prefix
wine_start_server

if [ -n "${DISPLAY:-}" ]; then
  wine "$medium/SETUP.EXE"
  wine_stop_server
  exit 0
fi

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target e2e_scenarios
screens="$root/build/screens"
rm -rf "$screens"
mkdir -p "$screens"
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'wine_stop_server; kill "$xvfb_pid" 2>/dev/null; rm -f "$fifo"' EXIT
export DISPLAY=":$(timeout 20 head -n 1 "$fifo")"

# The scripted user: the sample install through every window, then its uninstall.
TOL_SAMPLE_MEDIUM="Z:$medium" TOL_SCREENS="Z:$screens" \
  wine build/win64/tests/e2e/e2e_scenarios.exe --gtest_filter='SampleTour.*' </dev/null
echo "screenshots of each state: $screens"
ls "$screens"
