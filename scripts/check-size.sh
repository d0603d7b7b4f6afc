#!/usr/bin/env bash
# Builds the shipped programs in their release form (preset win64-release): setup.exe and
# startnote.exe, and the publisher tools setupcompress.exe, setupcheck.exe and
# setupmedium.exe, each where the README says it is. Prints their
# sizes, checks that they import only Windows' own DLLs, and fails when setup.exe is larger
# than 320 KB (it travels on every distribution medium) or a tool is larger than 1.5 MB
# (the static C++ library's file system support brings its streams and locales, about
# 0.8 MB, into each tool).
# Environment: TOL_RELEASE_BUILD  build folder to use instead of build/win64-release
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
setup_limit=327680
tool_limit=1572864

build=${TOL_RELEASE_BUILD:-build/win64-release}
cmake --preset win64-release -B "$build" >/dev/null
cmake --build "$build" -j2 --target setup startnote setupcompress setupcheck setupmedium
setup=$build/setup/setup.exe
startnote=$build/startnote/startnote.exe
setupcompress=$build/tools/compress/setupcompress.exe
setupcheck=$build/tools/check/setupcheck.exe
setupmedium=$build/tools/medium/setupmedium.exe
scripts/check-imports.sh x86_64-w64-mingw32-objdump "$setup" "$startnote" "$setupcompress" "$setupcheck" "$setupmedium"

status=0
for exe in "$setup" "$startnote" "$setupcompress" "$setupcheck" "$setupmedium"; do
  echo "$(basename "$exe"): $(stat -c %s "$exe") bytes"
done
over() {  # over <program> <limit>
  local size
  size=$(stat -c %s "$1")
  if [ "$size" -gt "$2" ]; then
    echo "FAIL $(basename "$1") is $size bytes, over the limit of $2"
    status=1
  fi
}
over "$setup" $setup_limit
over "$setupcompress" $tool_limit
over "$setupcheck" $tool_limit
over "$setupmedium" $tool_limit
exit $status
