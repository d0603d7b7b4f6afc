#!/usr/bin/env bash
# Benchmark of setup against two peer installers, NSIS (amd64, silent with /S) and an MSI
# package built with wixl (msiexec /qn), on the same payloads under the same Wine prefix:
# the sample medium, a medium of 99 files, one of 200 MB, and a medium of 10,000 files in
# nested folders, 1 GB in all, installed as one [CopyFolder] tree. Measures program size,
# start to the first ready window, install and uninstall times, peak memory and the
# compressor's throughput against mscompress; the sample and the tree medium also as one
# executable (setupmedium --single-file), beside the same medium as a folder. Prints a Markdown table with the median and
# the spread of each figure and a pass or fail for each target (judged on the medians),
# and draws build/bench/bench.png.
#
# Each payload runs a warm-up round that is not counted, then its measured rounds; in each
# round every installer and the plain copy take a turn, in an order that moves on by one
# from round to round. Every measured run starts after the same preparation: what earlier
# runs wrote is on the disk (sync), the target folder is not there, and the run's inputs
# (the medium, the NSIS installer, the MSI package; for an uninstall the installed tree's
# folder entries) have just been read, so that each reads them from the system's cache.
#
# Fails only when the window's install run's median overhead over its fixed pauses plus
# the plain copy's median is above 5 % (on the medium of 99 files), or when a measurement
# could not be made; a missed target is reported, not fatal.
#
# Options: --publish  also copy the chart to docs/bench.png and the table into README.md
# Environment: TOL_BENCH_ROUNDS    measured rounds of the large media (default 3)
#              TOL_BENCH_REPEAT    measured rounds of the sample medium and of the starts
#                                  (default 5)
#              TOL_BENCH_PAYLOADS  which payloads (default "sample big tree"; the compressors
#                                  run only with big)
#              TOL_BENCH_TREE_FILES, TOL_BENCH_TREE_BYTES  a smaller tree for a short run
#                                  (default 10000 files, 1000000000 bytes)
#              TOL_BENCH_DISPLAY   X display number to use (else a free one is found)
#              TOL_BENCH_BUILDS    a folder of its own for the builds, the results and the
#                                  Wine prefix (else the presets' folders, build/bench and
#                                  build/wine-bench)
# Everything it makes stays under build/bench and its Wine prefix build/wine-bench.
set -Eeuo pipefail
trap 'echo "bench/run.sh: line $LINENO failed (status $?)" >&2' ERR
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
publish=0
for arg in "$@"; do
  case $arg in
    --publish) publish=1 ;;
    *) echo "usage: bench/run.sh [--publish]" >&2; exit 2 ;;
  esac
done
repeat=${TOL_BENCH_REPEAT:-5}
rounds=${TOL_BENCH_ROUNDS:-3}
payloads=${TOL_BENCH_PAYLOADS:-sample big tree}
tree_files=${TOL_BENCH_TREE_FILES:-10000}
tree_bytes=${TOL_BENCH_TREE_BYTES:-1000000000}
wants() { [[ " $payloads " == *" $1 "* ]]; }

# --- packages: the project's own, then the bench's peers and chart tool, when missing
scripts/deps.sh
bench_packages=(nsis wixl gnuplot-nox)
missing=()
for p in "${bench_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- builds: the shipped programs in their release form, the bench's helpers for Windows
# (with the runs of the test build), the compressor natively
if [ -n "${TOL_BENCH_BUILDS:-}" ]; then
  builds=$(mkdir -p "$TOL_BENCH_BUILDS" && cd "$TOL_BENCH_BUILDS" && pwd)
  release_build="$builds/win64-release"
  win_build="$builds/win64"
  out="$builds/bench"
  cmake -S . -B "$release_build" -G Ninja --toolchain cmake/mingw-x86_64-release.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DTOL_RELEASE=ON >/dev/null
  cmake --build "$release_build" -j2 --target setup startnote
  cmake -S . -B "$win_build" -G Ninja --toolchain cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$win_build" -j2 --target install_bench bench_launch bench_noop bench_window_cost
else
  release_build="$root/build/win64-release"
  win_build="$root/build/win64"
  out="$root/build/bench"
  cmake --preset win64-release >/dev/null
  cmake --build --preset win64-release --target setup startnote
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 --target install_bench bench_launch bench_noop bench_window_cost
fi
# The native preset is a sanitizer build; the compressor is timed as a publisher runs it,
# and the media are made by the medium tool of the same release build (the sanitizer
# build's does the same work ten times slower).
cmake -S . -B "$out/native-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/native-release" -j2 --target setupcompress setupmedium
compressor="$out/native-release/tools/compress/setupcompress"
medium_tool="$out/native-release/tools/medium/setupmedium"

results="$out/results.txt"
mkdir -p "$out"
: >"$results"
record() { printf '%s=%s\n' "$1" "$2" >>"$results"; }
record rounds.sample "$repeat"
record rounds.large "$rounds"
log() { printf '\n== %s\n' "$*"; }

# The programs as a publisher ships them: the release build.
setup_exe=$release_build/setup/setup.exe
startnote_exe=$release_build/startnote/startnote.exe
record size.setup_shipped "$(stat -c %s "$setup_exe")"
# The stub that makensis puts in front of an amd64 Unicode installer without compression.
record size.nsis_stub "$(stat -c %s /usr/share/nsis/Stubs/zlib-amd64-unicode)"

# --- the payloads
# The sample medium, put together as a publisher would (scripts/make-medium.sh).
sample="$out/sample-medium"
scripts/make-medium.sh "$setup_exe" "$startnote_exe" "$medium_tool" "$sample" >/dev/null

# A medium of 99 files, one of 200 MB; its data is made once and kept.
big="$out/medium"
if wants big; then
mkdir -p "$big"
if [ ! -f "$big/BIG.BIN" ] || [ "$(stat -c %s "$big/BIG.BIN")" -ne $((200 * 1024 * 1024)) ]; then
  head -c $((200 * 1024 * 1024)) /dev/urandom >"$big/BIG.BIN"
  for i in $(seq 2 99); do head -c 65536 /dev/urandom >"$big/FILE$(printf %02d "$i").DAT"; done
fi
{
  printf '[Title]\r\nSetup=TolBench\r\nUnSetupKey=TolBench\r\n'
  printf '[DefaultFolder]\r\nFolder=(Prg)\\TolBench\r\n'
  printf '[CopyFile]\r\nFile1=(App)\\BIG.BIN\r\n'
  for i in $(seq 2 99); do printf 'File%d=(App)\\FILE%02d.DAT\r\n' "$i" "$i"; done
  printf '[ShortCut]\r\nMake1=(App)\\FILE02.DAT\r\nName1=(Dsk)\\TolBench\r\n'
  printf 'Make2=(App)\\FILE02.DAT\r\nName2=(Sta)\\TolBench\\TolBench\r\n'
  printf '[Registry]\r\nKey1=(Cuser)\\Software\\TolBench\r\nName1=Files\r\nValue1=(Int)99\r\n'
  printf '[DeleteRegistry]\r\nKey1=(Cuser)Software\\TolBench\r\n'
} >"$big/SETUP.INI"
cp "$setup_exe" "$big/SETUP.EXE"
fi

# A medium of 10,000 files in nested folders, 1 GB in all (sizes from 0 B to 50 MB), made
# once by a generator with a fixed seed; the script installs it as one tree.
tree="$out/tree-medium"
if wants tree; then
python3 bench/make_tree.py "$tree" --files "$tree_files" --bytes "$tree_bytes"
{
  printf '[Title]\r\nSetup=TolTree\r\nUnSetupKey=TolTree\r\n'
  printf '[DefaultFolder]\r\nFolder=(Prg)\\TolTree\r\n'
  printf '[CopyFolder]\r\nFolder1=(App)\\product\r\n'
  printf '[ShortCut]\r\nMake1=(App)\\product\\plugins\\plu00\\qt.conf\r\nName1=(Dsk)\\TolTree\r\n'
  printf '[Registry]\r\nKey1=(Cuser)\\Software\\TolTree\r\nName1=Files\r\nValue1=(Int)%d\r\n' "$tree_files"
  printf '[DeleteRegistry]\r\nKey1=(Cuser)Software\\TolTree\r\n'
} >"$tree/SETUP.INI"
cp "$setup_exe" "$tree/SETUP.EXE"
record tree.files "$tree_files"
record tree.total_bytes "$tree_bytes"
fi

# The peers' installers, remade only when their script or payload changed.
build_peers() {  # build_peers <medium> <folder>
  local medium=$1 dir=$2 stamp
  python3 bench/peers.py "$medium" "$dir"
  stamp=$(cat "$dir/installer.nsi" "$dir/product.wxs" | sha1sum | cut -c1-40)
  if [ ! -f "$dir/setup-nsis.exe" ] || [ ! -f "$dir/product.msi" ] || [ "$(cat "$dir/stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -f "$dir/stamp" "$dir/setup-nsis.exe" "$dir/product.msi"
    makensis -V2 "$dir/installer.nsi" >/dev/null
    # Its sources are named relative to the package's folder (wixl takes no absolute ones);
    # its warnings about attributes it does not know are left out, its errors are not.
    (cd "$dir" && wixl -a x64 -o product.msi product.wxs 2>&1 | grep -v -e 'GLib-GObject-WARNING' -e '^$' >&2 || true)
    [ -s "$dir/product.msi" ] || { echo "wixl made no package in $dir" >&2; return 1; }
    echo "$stamp" >"$dir/stamp"
  fi
}
log "peer installers"
build_peers "$sample" "$out/sample-peers"
if wants big; then build_peers "$big" "$out/big-peers"; fi
if wants tree; then build_peers "$tree" "$out/tree-peers"; fi

# The sample and the tree medium as one executable each, made by the native setupmedium of
# the release build above from the finished medium folder, so that it carries the same
# SETUP.EXE; made again only when the medium changed. Each lies in a folder of its own:
# nothing beside it is the medium.
single_file() {  # single_file <medium> <file>
  local medium=$1 file=$2 stamp stage
  stamp=$( (sha1sum "$medium/SETUP.EXE" "$medium/SETUP.INI"
    cd "$medium" && find . -type f ! -name .tree.json ! -name SETUP.EXE ! -name SETUP.INI -printf '%P %s %T@\n' | sort) |
    sha1sum | cut -c1-40)
  [ -f "$file" ] && [ "$(cat "$file.stamp" 2>/dev/null)" = "$stamp" ] && return 0
  rm -f "$file" "$file.stamp"
  mkdir -p "$(dirname "$file")"
  # The medium's own files only (the tree generator's notes stay out): hard links, no copy.
  stage="$(dirname "$file")/stage"
  rm -rf "$stage"
  cp -al "$medium" "$stage"
  rm -f "$stage/.tree.json"
  "$medium_tool" --lang en --single-file "$file" "$stage"
  rm -rf "$stage"
  echo "$stamp" >"$file.stamp"
}
log "single files"
sample_single="$out/single/sample/SampleSetup.exe"
single_file "$sample" "$sample_single"
tree_single=""
if wants tree; then
  tree_single="$out/single/tree/TreeSetup.exe"
  single_file "$tree" "$tree_single"
fi

# --- Wine: the bench's own prefix, a persistent server, a display
if [ -n "${TOL_BENCH_BUILDS:-}" ]; then
  export TOL_WINE_STATE="$builds/wine-bench"
else
  export TOL_WINE_STATE="$root/build/wine-bench"
fi
. scripts/wine-env.sh "$TOL_WINE_STATE"
xvfb_pid=""
cleanup() {
  wine_stop_server
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
if [ -n "${TOL_BENCH_DISPLAY:-}" ]; then
  export DISPLAY=":$TOL_BENCH_DISPLAY"
  if [ ! -e "/tmp/.X11-unix/X$TOL_BENCH_DISPLAY" ]; then
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
  fi
else
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$(timeout 20 head -n 1 "$fifo")"
  rm -f "$fifo"
fi
wine_prepare_prefix
wine_start_server
timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null || true

drive_c="$WINEPREFIX/drive_c"
launcher="$win_build/bench/bench_launch.exe"
bench_exe="Z:$win_build/bench/install_bench.exe"
noop_exe="$win_build/bench/bench_noop.exe"
window_cost_exe="$win_build/bench/bench_window_cost.exe"
win() { winepath_w "$1"; }

# settle <key prefix> <input>...: the same preparation before every measured run. What the
# runs before wrote goes to the disk first, so that no run finds the disk busy with
# another's data, nor its own writes held back; then the run's inputs are read once, so
# that every run reads them from the system's cache, whichever installer it is and
# whatever ran before it. How much of the inputs the cache then holds is recorded: on a
# machine with too little free memory they do not stay, and the table says so.
settle() {
  local key=$1 f
  shift
  sync
  for f in "$@"; do
    if [ -d "$f" ]; then
      find "$f" -type f -exec cat {} + >/dev/null
    elif [ -f "$f" ]; then
      cat "$f" >/dev/null
    fi
  done
  record "$key.cached_pct" "$(cached_pct "$@")"
}
cached_pct() {  # cached_pct <path>...: the share of the files' bytes that the cache holds
  local f
  for f in "$@"; do
    if [ -d "$f" ]; then find "$f" -type f -size +0 -exec fincore -b -n -r -o RES,SIZE {} +
    elif [ -s "$f" ]; then fincore -b -n -r -o RES,SIZE "$f"; fi
  done | awk '{res += ($1 < $2 ? $1 : $2); size += $2} END {printf "%.1f\n", (size > 0 ? 100 * res / size : 100)}'
}
# settle_tree <folder>: before an uninstall, sync, and the installed tree's folder entries
# read once (every uninstaller finds them in the cache).
settle_tree() {
  sync
  find "$1" >/dev/null 2>&1 || true
}

# measure <key prefix> <launcher arguments...>: one run through the launcher; its values
# are recorded under the prefix. False when the launcher or the program did not finish.
measure() {
  local key=$1 tmp status=0
  shift
  tmp=$(mktemp)
  timeout -k 10 900 wine "$launcher" "$@" >"$tmp" 2>&1 </dev/null || status=$?
  tr -d '\r' <"$tmp" | grep -E '^[a-z_]+=' | grep -v '^process=' | sed "s/^/$key./" >>"$results" || true
  if [ "$status" -ne 0 ] || ! grep -q '^wall_s=' "$tmp" || ! tr -d '\r' <"$tmp" | grep -q '^exit=0$'; then
    echo "measurement $key failed (status $status):"
    tr -d '\r' <"$tmp" | tail -5
    rm -f "$tmp"
    return 1
  fi
  rm -f "$tmp"
}

# check <plan> <installer> <state> <key>: records whether the run did all of its work.
check() {
  if python3 bench/check.py "$1" "$2" "$3"; then record "$4" 1; else record "$4" 0; fi
}

reg_value() {  # reg_value <key> <name>: the data of a string value in either view, "" when there is none
  local view
  for view in 64 32; do
    wine reg query "$1" /v "$2" "/reg:$view" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" |
      head -n 1 | grep . && return 0
  done
  return 0
}

failures=0
# The uninstaller that every install of ours shares: gone before each install, so that
# each one does the whole work of a first install.
fresh_windows_folder() { rm -f "$drive_c/windows/APPUNSET.EXE"; }

plan_get() {  # plan_get <plan.json> <key>...: one value of the plan
  python3 -c 'import json, sys
v = json.load(open(sys.argv[1], encoding="utf-8"))
for k in sys.argv[2:]: v = v[k]
print(v)' "$@"
}
unix_of() {  # unix_of <C:\ path>: the same path on this side
  local rest=${1#C:\\}
  printf '%s/%s' "$drive_c" "${rest//\\//}"
}

# Our unattended mode, found by trying: a build without it shows its window instead.
unattended=0
probe_unattended() {
  local tmp status=0 quiet
  fresh_windows_folder
  tmp=$(mktemp)
  timeout -k 10 120 wine "$launcher" --timeout 60 --ready 'セットアップ続行(&C)' --ready 'セットアップ開始(&S)' \
    --end-at-ready -- "$(win "$sample/SETUP.EXE")" /S '/D=C:\Program Files\TolProbe' >"$tmp" 2>&1 </dev/null || status=$?
  if [ "$status" -eq 0 ] && grep -q '^ready_s=none' "$tmp" && grep -q '^exit=0' "$tmp"; then
    unattended=1
    quiet=$(reg_value "HKLM\\$(plan_get "$out/sample-peers/plan.json" ours arp_key)" QuietUninstallString)
    if [ -n "$quiet" ]; then timeout 120 wine "$launcher" --timeout 60 --line "$quiet" >/dev/null 2>&1 </dev/null || true; fi
  fi
  rm -f "$tmp"
  rm -rf "$drive_c/Program Files/TolProbe"
}

# cycle <key prefix> <medium> <peers folder> <ours|copy|quiet|single|nsis|msi> [<single
# file>]: one install by one installer and its uninstall, each measured and checked, or the
# plain copy of the medium's files; afterwards the target folder goes whole (what an
# uninstall leaves on purpose too), so that every run starts alike. "single" is setup /S
# from the medium made one executable: the same install as "quiet", the same checks.
cycle() {
  local name=$1 medium=$2 peers=$3 kind=$4 single=${5:-} plan="$3/plan.json" who=$4 checked=$4
  local install=() uninstall=() folder arp execute input
  [ "$kind" = quiet ] || [ "$kind" = single ] && who=ours && checked=ours-quiet
  [ "$kind" = copy ] && who=ours
  folder=$(plan_get "$plan" "$who" folder)
  arp=$(plan_get "$plan" "$who" arp_key)
  input=$medium
  case $kind in
    ours)
      fresh_windows_folder
      install=(--timeout 600)
      # The window's run opens the script's ExecuteFile at its end: not waited for.
      execute=$(plan_get "$plan" execute)
      [ -z "$execute" ] || install+=(--leave "$execute")
      install+=(-- "$bench_exe" "$(win "$medium")" "$folder") ;;
    copy)
      folder="$folder Copy"
      install=(--timeout 600 -- "$bench_exe" --copy "$(win "$medium")" "$folder") ;;
    quiet)
      fresh_windows_folder
      install=(--timeout 600 -- "$(win "$medium/SETUP.EXE")" /S "/D=$folder") ;;
    single)
      fresh_windows_folder
      input=$single
      install=(--timeout 600 -- "$(win "$single")" /S "/D=$folder") ;;
    nsis)
      input="$peers/setup-nsis.exe"
      install=(--timeout 600 -- "$(win "$peers/setup-nsis.exe")" /S) ;;
    msi)
      input="$peers/product.msi"
      install=(--timeout 600 -- msiexec /i "$(win "$peers/product.msi")" /qn) ;;
  esac
  rm -rf "$(unix_of "$folder")"
  settle "$name.$kind" "$input"
  measure "$name.$kind" "${install[@]}" || failures=$((failures + 1))
  if [ "$kind" = copy ]; then
    rm -rf "$(unix_of "$folder")"
    return
  fi
  check "$plan" "$checked" installed "$name.$kind.install_ok"
  case $kind in
    ours) uninstall=(--timeout 600 -- "$bench_exe" --uninstall "$folder\\UNSETUP.INI") ;;
    quiet | single | nsis) uninstall=(--timeout 600 --line "$(reg_value "HKLM\\$arp" QuietUninstallString)") ;;
    msi) uninstall=(--timeout 600 -- msiexec /x "$(plan_get "$plan" msi product_code)" /qn) ;;
  esac
  settle_tree "$(unix_of "$folder")"
  measure "$name.${kind}_un" "${uninstall[@]}" || failures=$((failures + 1))
  check "$plan" "$checked" removed "$name.$kind.uninstall_ok"
  rm -rf "$(unix_of "$folder")"
}

# run_payload <name> <medium> <peers folder> <measured rounds> [<single file>]: the first
# round of each measurement warms up (files, Wine's own, the peers' first unpacking) and is
# not counted.
run_payload() {
  local name=$1 medium=$2 peers=$3 runs=$4 single=${5:-} plan="$3/plan.json" i kind key
  record "$name.payload_bytes" "$(plan_get "$plan" payload_bytes)"
  # The whole medium: the program, its script and the files, compressed ones as they are.
  record "$name.size.ours" "$(find "$medium" -type f ! -name .tree.json -printf '%s\n' | awk '{s += $1} END {print s}')"
  record "$name.size.nsis" "$(stat -c %s "$peers/setup-nsis.exe")"
  record "$name.size.msi" "$(stat -c %s "$peers/product.msi")"
  [ -z "$single" ] || record "$name.size.single" "$(stat -c %s "$single")"
  # Whether the script names a read-me: without one the first ready window is the start
  # window, which comes after the checks that the read-me's window comes before.
  record "$name.readme" "$(tr -d '\r' <"$medium/SETUP.INI" | awk -F= '/^\[/ {s = tolower($0)}
    s == "[readme]" && tolower($1) == "file" && $2 != "" {r = 1} END {print r + 0}')"

  # The folder medium, the single file and NSIS take turns here too.
  local starts=(ours nsis) order input program
  [ -z "$single" ] || starts=(ours single nsis)
  log "$name: start to the first ready window, $runs rounds after a warm-up"
  for i in $(seq 0 "$runs"); do
    order=("${starts[@]:i % ${#starts[@]}}" "${starts[@]:0:i % ${#starts[@]}}")
    key=$name
    [ "$i" -ne 0 ] || key="warmup.$name"
    for kind in "${order[@]}"; do
      case $kind in
        ours | single)
          if [ "$kind" = ours ]; then input=$medium program="$medium/SETUP.EXE"; else input=$single program=$single; fi
          settle "$key.ready_$kind" "$input"
          measure "$key.ready_$kind" --timeout 60 --ready 'セットアップ続行(&C)' --ready 'セットアップ開始(&S)' \
            --end-at-ready -- "$(win "$program")" || failures=$((failures + 1)) ;;
        nsis)
          settle "$key.ready_nsis" "$peers/setup-nsis.exe"
          measure "$key.ready_nsis" --timeout 120 --ready-id 1 --end-at-ready -- "$(win "$peers/setup-nsis.exe")" ||
            failures=$((failures + 1)) ;;
      esac
    done
  done

  # The installers and the plain copy take turns, each round starting one further on, so
  # that neither a busy moment of the machine nor the place in the round falls on one alone.
  local kinds=(ours copy nsis msi)
  [ "$unattended" -eq 0 ] || kinds=(ours copy quiet nsis msi)
  [ "$unattended" -eq 0 ] || [ -z "$single" ] || kinds=(ours copy quiet single nsis msi)
  for i in $(seq 0 "$runs"); do
    order=("${kinds[@]:i % ${#kinds[@]}}" "${kinds[@]:0:i % ${#kinds[@]}}")
    key=$name
    if [ "$i" -eq 0 ]; then
      key="warmup.$name"
      log "$name: warm-up round: ${order[*]}"
    else
      log "$name: round $i of $runs: ${order[*]}"
    fi
    for kind in "${order[@]}"; do cycle "$key" "$medium" "$peers" "$kind" "$single"; done
  done
}

probe_unattended
record unattended "$unattended"
# What starting any program costs: the part of an unattended run that no install avoids.
log "start of a program that exits at once"
for i in $(seq 0 "$repeat"); do
  measure "$([ "$i" -eq 0 ] && echo warmup || echo noop)" --timeout 60 -- "$(win "$noop_exe")" || failures=$((failures + 1))
done
# What a window covering the screen and a second typeface cost in a program of our own:
# the part of the first window's memory that comes with what the window shows.
for i in $(seq 0 2); do
  timeout 120 wine "$window_cost_exe" </dev/null 2>/dev/null | tr -d '\r' | grep -E '^[a-z_]+=' |
    sed "s/^/$([ "$i" -eq 0 ] && echo warmup || echo window_cost)./" >>"$results" || true
done
for payload in $payloads; do
  case $payload in
    sample) run_payload sample "$sample" "$out/sample-peers" "$repeat" "$sample_single" ;;
    big) run_payload big "$big" "$out/big-peers" "$rounds" ;;
    tree) run_payload tree "$tree" "$out/tree-peers" "$rounds" "$tree_single" ;;
    *) echo "unknown payload $payload" >&2; exit 2 ;;
  esac
done

# --- the compressor against mscompress, on the same inputs; mscompress manages well under
# 1 MB/s, so both get 8 MB slices, and ours also gets the whole 200 MB file.
if wants big; then
log "compressors"
comp="$out/compress"
rm -rf "$comp"
mkdir -p "$comp"
head -c $((8 * 1024 * 1024)) "$big/BIG.BIN" >"$comp/RANDOM.BIN"
python3 - "$comp/TEXT.TXT" <<'PY'
import random, sys
random.seed(7)
words = ("setup install folder file shortcut registry value uninstall record medium program "
         "window the a of and to in is for with on").split()
lines, size, n = [], 0, 0
while size < 8 * 1024 * 1024:
    n += 1
    line = f"{n:08d} " + " ".join(random.choice(words) for _ in range(random.randint(4, 14))) + "\r\n"
    lines.append(line)
    size += len(line)
open(sys.argv[1], "w", newline="").write("".join(lines)[:8 * 1024 * 1024])
PY
ln -s "$big/BIG.BIN" "$comp/WHOLE.BIN"
now() { date +%s.%N; }
for input in RANDOM.BIN TEXT.TXT WHOLE.BIN; do
  record "compress.$input.bytes" "$(stat -L -c %s "$comp/$input")"
  start=$(now)
  "$compressor" "$comp/$input" "$comp/$input.ours" >/dev/null
  record "compress.$input.ours_s" "$(echo "$(now) - $start" | bc)"
  record "compress.$input.ours_out" "$(stat -c %s "$comp/$input.ours")"
  if [ "$input" != WHOLE.BIN ]; then
    start=$(now)
    (cd "$comp" && mscompress "$input" >/dev/null)
    record "compress.$input.ms_s" "$(echo "$(now) - $start" | bc)"
    record "compress.$input.ms_out" "$(stat -c %s "$comp/${input}_")"
  fi
done
rm -f "$comp"/*.ours "$comp"/*_
fi

# --- the table and the chart
log "results"
report_status=0
python3 bench/report.py "$results" "$out/report.md" "$out/chart" || report_status=$?
[ "$report_status" -eq 0 ] || [ "$report_status" -eq 3 ] || exit "$report_status"
[ "$report_status" -eq 0 ] || failures=$((failures + 1))
cat "$out/report.md"
gnuplot "$out/chart/bench.gp"
echo "chart: $out/bench.png"
if [ "$publish" -eq 1 ]; then
  cp "$out/bench.png" docs/bench.png
  python3 bench/report.py --readme README.md "$out/report.md"
  echo "published: docs/bench.png and the table in README.md"
fi
if [ "$failures" -ne 0 ]; then
  echo "$failures measurement(s) failed"
  exit 1
fi
