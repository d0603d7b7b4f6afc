#!/usr/bin/env bash
# Tries a distribution medium under Wine as a user of Windows would meet it: in the
# project's own Wine prefix (build/wine-run, or $TOL_WINE_STATE), on a virtual desktop of
# 1024 x 768 with the Japanese fonts mapped to the IPA fonts, so that the background window
# covers the desktop and the texts show.
#
# With a display ($DISPLAY set) and no --screens, the medium's SETUP.EXE opens there and
# the command waits until it ends. With --screens, or without a display (then under an
# Xvfb of its own), a scripted user installs the medium through its windows, answering
# each question as a user who agrees would, and uninstalls it again as Add/Remove Programs
# starts the uninstall; with --screens a picture of each state (tour-NN-<state>.png) and
# the logs of both runs (install.log, uninstall.log) land in that folder.
#
# usage: try-medium.sh <medium folder> [--screens <folder>]
# Exit code: 0 the medium ran (the scripted user got through install and uninstall), 1 it
# did not, 2 a bad command line or no SETUP.EXE in the folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { echo "usage: $0 <medium folder> [--screens <folder>]" >&2; exit 2; }

medium="" screens=""
while [ $# -gt 0 ]; do
  case $1 in
    --screens) [ $# -ge 2 ] || usage; screens=$2; shift 2 ;;
    --screens=*) screens=${1#--screens=}; shift ;;
    -h|--help) sed -n '2,/^set -e/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    -*) usage ;;
    *) [ -z "$medium" ] || usage; medium=$1; shift ;;
  esac
done
[ -n "$medium" ] || usage
[ -d "$medium" ] || { echo "$0: there is no folder $medium" >&2; exit 2; }
medium=$(cd "$medium" && pwd)
setup=$(find "$medium" -maxdepth 1 -type f -iname setup.exe | head -n 1)
[ -n "$setup" ] || { echo "$0: there is no SETUP.EXE in $medium (setupmedium puts it there)" >&2; exit 2; }

"$root/scripts/deps.sh"
. "$root/scripts/wine-env.sh" "${TOL_WINE_STATE:-$root/build/wine-run}"
wine_prepare_prefix
wine_start_server
xvfb_pid=""
cleanup() {
  wine_stop_server
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ] && [ -z "$screens" ]; then
  wine "$setup"
  exit 0
fi

# The scripted user is a Windows program of the test build.
(cd "$root" && cmake --preset win64 >/dev/null && cmake --build --preset win64 --target medium_tour)
tour="$root/build/win64/tests/e2e/medium_tour.exe"
if [ -z "${DISPLAY:-}" ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  display=$(timeout 20 head -n 1 "$fifo" || true)
  rm -f "$fifo"
  [ -n "$display" ] || { echo "$0: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display"
fi

args=("$(winepath_w "$medium")")
if [ -n "$screens" ]; then
  mkdir -p "$screens"
  screens=$(cd "$screens" && pwd)
  rm -f "$screens"/tour-*.png "$screens"/*.log
  args+=("$(winepath_w "$screens")")
fi
status=0
wine "$tour" "${args[@]}" </dev/null || status=$?
if [ -n "$screens" ]; then
  echo "pictures and logs of each state: $screens"
  ls "$screens"
fi
[ "$status" -eq 0 ] || exit 1
