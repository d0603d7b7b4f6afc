#!/usr/bin/env bash
# Puts the sample distribution medium together, as a publisher would: a product folder with
# the script and files of sample/ and the product's program startnote.exe goes through
# setupmedium, which copies what the script names, compresses MANUAL.TXT into MANUAL.TX_,
# adds the setup program as SETUP.EXE and checks the medium.
# usage: make-medium.sh <setup.exe> <startnote.exe> <setupmedium> <output folder>
# The third argument may also be setupcompress (as the callers gave it before setupmedium
# was there): then the setupmedium of the same build folder is used, built there first.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 <setup.exe> <startnote.exe> <setupmedium> <output folder>" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
setup=$1 startnote=$2 tool=$(realpath "$3") medium=$4

case $(basename "$tool") in
  setupmedium*) maker=$tool ;;
  *)
    build=$(dirname "$tool")
    while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
    [ -f "$build/CMakeCache.txt" ] || { echo "$0: no build folder holds $tool" >&2; exit 2; }
    cmake --build "$build" -j2 --target setupmedium >/dev/null
    maker=$build/tools/medium/setupmedium
    ;;
esac

product=$(mktemp -d)
trap 'rm -rf "$product"' EXIT
cp "$root"/sample/* "$product/"
cp "$startnote" "$product/startnote.exe"
if ! report=$("$maker" --lang en --force --setup "$setup" "$product" "$medium" 2>&1); then
  echo "$report" >&2
  exit 1
fi
echo "medium: $medium"
