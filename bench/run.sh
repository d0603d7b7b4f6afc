#!/usr/bin/env bash
# Benchmark of the install run under Wine: a medium of 99 files (one of 200 MB), the
# run's wall time against its fixed pauses plus a plain copy loop. Prints a table and
# fails when the overhead is over 5 %. Not part of the test command (it takes a minute).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target install_bench

medium="$root/build/bench/medium"
if [ ! -f "$medium/SETUP.INI" ]; then
  rm -rf "$medium"
  mkdir -p "$medium"
  {
    printf '[CopyFile]\r\n'
    printf 'File1=(App)\\BIG.BIN\r\n'
    for i in $(seq 2 99); do printf 'File%d=(App)\\FILE%02d.DAT\r\n' "$i" "$i"; done
  } > "$medium/SETUP.INI"
  head -c $((200 * 1024 * 1024)) /dev/urandom > "$medium/BIG.BIN"
  for i in $(seq 2 99); do head -c 65536 /dev/urandom > "$medium/FILE$(printf %02d "$i").DAT"; done
fi

export TOL_WINE_STATE="$root/build/wine-bench"
TOL_WINE_TIMEOUT=900 scripts/wine-run.sh build/win64/bench/install_bench.exe "Z:$medium" 'C:\bench-target'
