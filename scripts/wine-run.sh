#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's prefix, with a time limit.
# The prefix is the one that the test run prepared (TOL_WINE_STATE), else build/wine.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
state=${TOL_WINE_STATE:-$here/../build/wine}
. "$here/wine-env.sh" "$state"
wine_prepare_prefix
# The output goes through a file: Wine's background processes may inherit the program's
# output and keep a pipe open long after the program has ended.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
timeout -k 10 "${TOL_WINE_TIMEOUT:-500}" wine "$@" >"$out" 2>&1 </dev/null || status=$?
cat "$out"
exit $status
