#!/usr/bin/env bash
# Builds every configuration and runs every test: native tests with sanitizers, the
# Windows tests under 64-bit Wine (with a display for the tests that open windows), the
# import check of the Windows programs, the size of the release programs, one install and
# uninstall by them, and a bounded fuzz run. Ends with a summary line.
# Environment: TOL_FUZZ_SECONDS (default 60) sets the length of the fuzz run.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/deps.sh || { echo "SUMMARY: FAILED (packages could not be installed)"; exit 1; }

results=()
failed=0
stage() {  # stage <name> <command...>
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    results+=("pass  $name")
  else
    results+=("FAIL  $name")
    failed=$((failed + 1))
  fi
}

build() {  # build <preset> [cmake options...]
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset"
}

# --- builds
stage "build native (sanitizers)" build native
stage "build win64" build win64
stage "build win32" build win32
stage "build fuzz" build fuzz -DTOL_FUZZ_SECONDS="${TOL_FUZZ_SECONDS:-60}"

# --- the test run's own Wine prefix, server and display
export TOL_WINE_STATE="$root/build/wine-test"
xvfb_pid=""
cleanup() {
  ( . scripts/wine-env.sh "$TOL_WINE_STATE" && wine_stop_server )
  if [ -n "$full_disk" ]; then umount "$full_disk" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

start_display() {
  local fifo display
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  display=$(timeout 20 head -n 1 "$fifo")
  rm -f "$fifo"
  [ -n "$display" ] || return 1
  export DISPLAY=":$display"
  echo "display $DISPLAY (Xvfb pid $xvfb_pid)"
}

prepare_wine() {
  rm -rf "$TOL_WINE_STATE"
  mkdir -p "$TOL_WINE_STATE"
  . scripts/wine-env.sh "$TOL_WINE_STATE"
  wine_prepare_prefix && wine_start_server || return 1
  # A spare drive T: of the run's own, for installs into a drive root.
  mkdir -p "$TOL_WINE_STATE/drive-t"
  ln -sfn "$TOL_WINE_STATE/drive-t" "$WINEPREFIX/dosdevices/t:"
  export TOL_SPARE_DRIVE="T:"
  # Start Wine's own background processes now, away from the output of any test.
  timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null
}

# A small file system of its own, for the tests of a full disk (needs mount rights).
full_disk=""
mount_full_disk() {
  local dir="$root/build/full-disk"
  mkdir -p "$dir"
  if mount -t tmpfs -o size=1m tmpfs "$dir" 2>/dev/null; then
    full_disk=$dir
    export TOL_FULL_DISK="Z:$dir"
  else
    echo "no mount rights: the full-disk test will be skipped"
  fi
  return 0
}

stage "start display" start_display
stage "mount a full disk" mount_full_disk
stage "prepare wine prefix" prepare_wine

# --- tests
stage "native tests" ctest --no-tests=error --test-dir build/native -j2 --output-on-failure
stage "windows tests under wine" ctest --no-tests=error --test-dir build/win64 -j2 --output-on-failure
stage "win32 imports" bash -c 'scripts/check-imports.sh i686-w64-mingw32-objdump $(find build/win32 -name "*.exe" -not -path "*/CMakeFiles/*")'
stage "release size" scripts/check-size.sh
# The release programs, linked otherwise than the tested build, through one install and
# uninstall with the window.
stage "release install" tests/e2e/check-install.sh build/win64 build/win64-release
stage "fuzz" ctest --no-tests=error --test-dir build/fuzz -j2 --output-on-failure

echo
echo "=== results"
printf '%s\n' "${results[@]}"
total=${#results[@]}
if [ "$failed" -eq 0 ]; then
  echo "SUMMARY: all $total stages passed"
  exit 0
fi
echo "SUMMARY: $failed of $total stages FAILED"
exit 1
