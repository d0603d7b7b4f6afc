#!/usr/bin/env bash
# Builds the shipped programs in their release form (preset win64-release), prints their
# sizes, checks that they import only Windows' own DLLs, and fails when setup.exe is larger
# than 256 KB: it travels on every distribution medium.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
limit=262144

cmake --preset win64-release >/dev/null
cmake --build --preset win64-release --target setup startnote
setup=build/win64-release/setup/setup.exe
startnote=build/win64-release/startnote/startnote.exe
scripts/check-imports.sh x86_64-w64-mingw32-objdump "$setup" "$startnote"

status=0
for exe in "$setup" "$startnote"; do
  echo "$(basename "$exe"): $(stat -c %s "$exe") bytes"
done
size=$(stat -c %s "$setup")
if [ "$size" -gt "$limit" ]; then
  echo "FAIL setup.exe is $size bytes, over the limit of $limit"
  status=1
fi
exit $status
