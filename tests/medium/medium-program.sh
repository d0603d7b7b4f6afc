#!/usr/bin/env bash
# The built setupmedium program: a medium made from a small product folder that setupcheck
# accepts and whose compressed file Debian's msexpand (a program nobody here wrote) expands
# back to the original; the product folders and output folders it refuses, with their
# messages and exit codes; and the usage text of each publisher tool.
# Usage: medium-program.sh <setupmedium> <setupcheck> <setupcompress>
set -euo pipefail
tool=$1 checker=$2 compressor=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run <expected exit code> <program> <args...>: output in $work/out and $work/err
run() {
  local expected=$1 status=0
  shift
  "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq "$expected" ] || { cat "$work/out" "$work/err"; fail "$*: exit $status, not $expected"; }
}
said() {  # said <out|err> <text>: the output holds the text
  grep -qF -- "$2" "$work/$1" || { cat "$work/out" "$work/err"; fail "no \"$2\" on std$1"; }
}

# --- usage: on standard output, exit 0, for each tool and both spellings
for program in "$tool" "$checker" "$compressor"; do
  for option in --help -h; do
    run 0 "$program" $option
    said out "$(basename "$program") "
    [ ! -s "$work/err" ] || fail "$(basename "$program") $option wrote to standard error"
  done
done
run 0 "$tool" --lang en --help
said out "--force"
run 0 "$tool" --help
said out "使い方: setupmedium"
run 2 "$tool" --lang en only-one-folder
said err "usage"

# --- a product folder as a publisher keeps it: UTF-8 script with its mark, a compressed
# entry, a read-me, a file for a sub-folder of the target, and a file the script does not name
product="$work/product"
mkdir -p "$product"
printf '\xEF\xBB\xBF[Title]\r\nSetup=ミルテ\r\nUnSetupKey=Myrte\r\n[Readme]\r\nFile=README.TXT\r\n[MakeFolder]\r\nFolder1=(App)\\DATA\r\n' >"$product/SETUP.INI"
printf '[CopyFile]\r\nFile1=(App)\\PROG.EXE,/F\r\nFile2=(App)\\MANUAL.TX_\r\nFile3=(App)\\DATA\\SAMPLE.DAT,/C\r\n' >>"$product/SETUP.INI"
printf '[ExecuteFile]\r\nFile=(App)\\MANUAL.TXT\r\n' >>"$product/SETUP.INI"
printf '[Product]\r\nVersion=1.0\r\nPublisher=ミルテ工房\r\n' >>"$product/SETUP.INI"
printf 'read me first\r\n' >"$product/README.TXT"
printf 'MZ program' >"$product/PROG.EXE"
for i in $(seq 1 300); do echo "ミルテの説明書 line $i: the same words again and again"; done >"$product/MANUAL.TXT"
head -c 5000 /dev/urandom >"$product/SAMPLE.DAT"
printf 'not for the medium' >"$product/NOTES.TXT"
printf 'MZ setup program' >"$work/setup-built.exe"

out="$work/medium"
run 0 "$tool" --lang en --setup "$work/setup-built.exe" "$product" "$out"
said out "MANUAL.TX_ <- MANUAL.TXT compressed"
said out "0 errors"
[ "$(cd "$out" && ls | sort | tr '\n' ' ')" = "MANUAL.TX_ PROG.EXE README.TXT SAMPLE.DAT SETUP.EXE SETUP.INI " ] ||
  fail "the medium holds $(ls "$out" | tr '\n' ' ')"
for name in SETUP.INI README.TXT PROG.EXE SAMPLE.DAT; do
  cmp -s "$product/$name" "$out/$name" || fail "$name differs from the product's"
done
cmp -s "$work/setup-built.exe" "$out/SETUP.EXE" || fail "SETUP.EXE is not the setup program given"
[ "$(dd if="$out/MANUAL.TX_" bs=1 skip=9 count=1 status=none)" = T ] || fail "the replaced character is not kept"
msexpand <"$out/MANUAL.TX_" >"$work/expanded" || fail "msexpand MANUAL.TX_"
cmp -s "$work/expanded" "$product/MANUAL.TXT" || fail "MANUAL.TX_ does not expand to MANUAL.TXT"
[ "$(stat -c %s "$out/MANUAL.TX_")" -lt "$(stat -c %s "$product/MANUAL.TXT")" ] || fail "MANUAL.TX_ is not smaller"
run 0 "$checker" --json "$out"
python3 - "$work/out" <<'EOF' || fail "setupcheck does not accept the medium"
import json, sys
j = json.load(open(sys.argv[1], encoding="utf-8"))
files = {f["destination"].rsplit("\\", 1)[1]: f for f in j["summary"]["files"]}
assert j["errors"] == 0 and j["warnings"] == 0, j["findings"]
assert files["MANUAL.TXT"]["compressed"] and "\\DATA\\SAMPLE.DAT" in files["SAMPLE.DAT"]["destination"], files
EOF

# A medium folder that is not empty: refused, then emptied with --force.
run 2 "$tool" --setup "$work/setup-built.exe" "$product" "$out"
said err "空ではありません"
said err "--force"
printf 'stale' >"$out/OLD.TXT"
run 0 "$tool" --force --setup "$work/setup-built.exe" "$product" "$out"
[ ! -e "$out/OLD.TXT" ] || fail "--force left a stale file"
[ -f "$out/MANUAL.TX_" ] || fail "--force made no medium"

# The setup program next to the tool, when --setup is not given; an error without one.
mkdir -p "$work/bin"
cp "$tool" "$work/bin/setupmedium"
run 2 "$work/bin/setupmedium" --lang en "$product" "$work/no-setup"
said err "no setup program"
[ ! -e "$work/no-setup" ] || fail "a medium was begun without a setup program"
printf 'MZ shipped setup' >"$work/bin/SETUP.EXE"
run 0 "$work/bin/setupmedium" "$product" "$work/beside"
cmp -s "$work/bin/SETUP.EXE" "$work/beside/SETUP.EXE" || fail "SETUP.EXE is not the one next to the tool"
# A native tool in its build folder takes the release build's setup.exe, and says so.
mkdir -p "$work/build/native/tools/medium" "$work/build/win64-release/setup"
: >"$work/build/native/CMakeCache.txt"
cp "$tool" "$work/build/native/tools/medium/setupmedium"
printf 'MZ release setup' >"$work/build/win64-release/setup/setup.exe"
run 0 "$work/build/native/tools/medium/setupmedium" --lang en "$product" "$work/from-build"
cmp -s "$work/build/win64-release/setup/setup.exe" "$work/from-build/SETUP.EXE" || fail "SETUP.EXE is not the release build's"
said out "SETUP.EXE <- $work/build/win64-release/setup/setup.exe"

# --- product folders with errors: each named with its line, exit 1, no medium begun
broken="$work/broken"
cp -r "$product" "$broken"
rm "$broken/SAMPLE.DAT"
printf 'second original' >"$broken/manual.txb"
run 1 "$tool" --lang en --setup "$work/setup-built.exe" "$broken" "$work/broken-medium"
said out "SETUP.INI:10: error: [CopyFile] File2: more than one file could be the original of MANUAL.TX_ (MANUAL.TXT, manual.txb)"
said out "SETUP.INI:11: error: [CopyFile] File3: the file SAMPLE.DAT is not in the product folder"
said out "2 errors; no medium was made"
[ ! -e "$work/broken-medium" ] || fail "a medium was begun for a product folder with errors"

# A medium that setupcheck finds fault with: made, its findings shown, exit 1.
faulty="$work/faulty"
cp -r "$product" "$faulty"
sed -i 's/File=(App)\\MANUAL.TXT/File=(App)\\NONE.EXE/' "$faulty/SETUP.INI"
run 1 "$tool" --setup "$work/setup-built.exe" "$faulty" "$work/faulty-medium"
said out "[execute-not-installed]"
said out "エラー 1 件"

# --- output folders and product folders it refuses: exit 2 with the reason
for output in "$product" "$product/" "$product/medium" "$work"; do
  run 2 "$tool" --lang en --force --setup "$work/setup-built.exe" "$product" "$output"
  said err "product folder"
done
[ -f "$product/MANUAL.TXT" ] && [ ! -e "$product/medium" ] || fail "the product folder was touched"
run 2 "$tool" --setup "$work/setup-built.exe" "$product" "$product/medium"
said err "製品のフォルダの中にあります"
run 2 "$tool" --lang en --setup "$work/setup-built.exe" "$work/none" "$work/none-medium"
said err "there is no folder"
mkdir -p "$work/noscript"
run 2 "$tool" --lang en --setup "$work/setup-built.exe" "$work/noscript" "$work/none-medium"
said err "there is no SETUP.INI"
printf 'x' >"$work/a-file"
run 2 "$tool" --lang en --setup "$work/setup-built.exe" "$product" "$work/a-file"
said err "is not a folder"
echo "setupmedium program checked"
