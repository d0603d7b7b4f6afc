#!/usr/bin/env bash
# Builds the programs, puts the sample distribution medium together (build/medium) and
# starts its SETUP.EXE under Wine with scripts/try-medium.sh. With a display ($DISPLAY set)
# the windows appear there and the command waits until the program ends. Without one, it
# runs under its own Xvfb: a scripted user goes through the install and the uninstall of
# the sample product, and a screenshot of each state is saved in build/screens.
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

# The medium as a user meets it, under Wine: with a display, its SETUP.EXE opens there;
# without one, a scripted user installs and uninstalls it and pictures each state.
if [ -n "${DISPLAY:-}" ]; then
  exec scripts/try-medium.sh "$medium"
fi
screens="$root/build/screens"
rm -rf "$screens"
scripts/try-medium.sh "$medium" --screens "$screens"
