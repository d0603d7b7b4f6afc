#!/usr/bin/env bash
# Builds the programs, puts them on a sample distribution medium (build/medium) and
# starts the setup program from it under Wine. With a display ($DISPLAY set) the windows
# appear there and the command waits until the program ends. Without one, it runs under
# its own Xvfb, saves a screenshot of each program's window in build/screens and ends
# the programs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/deps.sh
cmake --preset win64-release >/dev/null
cmake --build --preset win64-release --target setup startnote

medium="$root/build/medium"
rm -rf "$medium"
mkdir -p "$medium"
if [ -d sample ]; then cp -r sample/. "$medium/"; fi
cp build/win64-release/setup/setup.exe "$medium/SETUP.EXE"
cp build/win64-release/startnote/startnote.exe "$medium/startnote.exe"
echo "medium: $medium"

. scripts/wine-env.sh "$root/build/wine-run"
wine_prepare_prefix
wine_start_server

if [ -n "${DISPLAY:-}" ]; then
  wine "$medium/SETUP.EXE"
  wine_stop_server
  exit 0
fi

screens="$root/build/screens"
mkdir -p "$screens"
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'wine_stop_server; kill "$xvfb_pid" 2>/dev/null; rm -f "$fifo"' EXIT
export DISPLAY=":$(timeout 20 head -n 1 "$fifo")"

shot() {  # shot <program> <name>: start it, wait for its window, save the screen, end it
  wine "$1" >/dev/null 2>&1 </dev/null &
  local program=$!
  sleep 6
  import -window root "$screens/$2.png"
  echo "screenshot: $screens/$2.png"
  wineserver -k
  wait "$program" 2>/dev/null || true
  wine_start_server
}
shot "$medium/SETUP.EXE" setup-start
shot "$medium/startnote.exe" startnote
