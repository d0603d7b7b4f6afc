#!/usr/bin/env bash
# A publisher's first medium, made with the built setupmedium from a product folder as the
# guide sets it up (a program, a compressed help file, a settings file, plug-ins in
# sub-folders with names that repeat, registry values, the entry's details): first as it should be,
# then with each mistake that a new publisher makes, one at a time. Each mistake stops the
# run (exit code 1, or no medium at all) with the finding that names it; those that the
# checker can only warn of stop it with --strict.
# Usage: first-medium.sh <setupmedium>
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The product folder: the script in Shift-JIS with CR LF, as the guide's recipe writes it.
product="$work/product"
mkdir -p "$product"
script() {  # script <UTF-8 text>: SETUP.INI of the product folder in Shift-JIS, CR LF
  printf '%s' "$1" | sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$product/SETUP.INI"
}
script '[Title]
Setup=かんたん帳 セットアップ
UnSetupKey=かんたん帳
[Readme]
File=README.TXT
[DefaultFolder]
Folder=(Prg)\Kantan
[MakeFolder]
Folder1=(App)\HELP
[CopyFile]
File1=(App)\KANTAN.EXE,/F
File2=(App)\HELP\KANTAN.HL_
File3=(App)\KANTAN.INI,/L
[CopyFolder]
Folder1=(App)\plugins
[ShortCut]
Make1=(App)\KANTAN.EXE
Name1=(Dsk)\かんたん帳
[Registry]
Key1=(Local)\SOFTWARE\Kantan
Name1=Edition
Value1=(Str)standard
Key2=(Local)\SOFTWARE\Kantan
Name2=Path
Value2=(Str)C:\Program Files\Kantan\
[DeleteRegistry]
Key1=(Local)\SOFTWARE\Kantan
[Product]
Version=1.0
Publisher=かんたん工房'
printf 'かんたん帳へようこそ\r\n' | iconv -f UTF-8 -t CP932 >"$product/README.TXT"
printf 'MZ program' >"$product/KANTAN.EXE"
for i in $(seq 1 200); do echo "help line $i"; done >"$product/KANTAN.HLP"
printf '[Settings]\r\n' >"$product/KANTAN.INI"
for group in input output filter view print tools; do
  mkdir -p "$product/plugins/$group"
  for n in 1 2 3 4 5; do printf 'plug-in %s %s' "$group" "$n" >"$product/plugins/$group/plugin$n.dll"; done
  printf '%s' "$group" >"$product/plugins/$group/plugin.ini"  # the same name in every folder
done
printf 'MZ setup' >"$work/setup.exe"

# make <product folder> <output> <options...>: the run's output in $work/out, its status in $status
make() {
  local from=$1 to=$2
  shift 2
  status=0
  "$tool" --lang en --setup "$work/setup.exe" "$@" "$from" "$to" >"$work/out" 2>&1 || status=$?
}

make "$product" "$work/medium" --strict
[ "$status" -eq 0 ] || { cat "$work/out"; fail "the product folder as it should be: exit $status"; }
[ "$(find "$work/medium/plugins" -type f | wc -l)" -eq 36 ] || fail "the plug-ins are not all on the medium"
[ -f "$work/medium/KANTAN.HL_" ] || fail "KANTAN.HL_ was not made"

# mistake <what> <exit code> <text of the output> <options> <shell command that makes the mistake in $p>
count=0
mistake() {
  local what=$1 expected=$2 text=$3 options=$4 edit=$5
  local p="$work/case$count" out="$work/medium$count"
  count=$((count + 1))
  cp -r "$product" "$p"
  (cd "$p" && eval "$edit")
  # shellcheck disable=SC2086
  make "$p" "$out" $options
  [ "$status" -eq "$expected" ] || { cat "$work/out"; fail "$what: exit $status, not $expected"; }
  grep -qF -- "$text" "$work/out" || { cat "$work/out"; fail "$what: no \"$text\""; }
}
edit() {  # edit <sed expression>: the script changed as a publisher's editor would save it
  iconv -f CP932 -t UTF-8 SETUP.INI | sed "$1" | iconv -f UTF-8 -t CP932 >SETUP.NEW && mv SETUP.NEW SETUP.INI
}

mistake "read-me saved as UTF-8 without a mark" 1 "[Readme] File: the read-me README.TXT is UTF-8 without a byte-order mark" "" \
  "printf 'かんたん帳へようこそ\r\n' >README.TXT"
mistake "script saved as UTF-8 without a mark" 1 "SETUP.INI is UTF-8 without a byte-order mark" "" \
  "iconv -f CP932 -t UTF-8 SETUP.INI >S && mv S SETUP.INI"
mistake "read-me with bytes that are no Shift-JIS" 1 "line 2 of the read-me README.TXT holds bytes that are not valid Shift-JIS" "" \
  "printf 'ok\r\n\x81\x20\r\n' >README.TXT"
mistake "token in capitals" 1 "(APP) is not a token: letter case counts (write (App)); as written, it is (APP)\\HELP\\KANTAN.HLP" "" \
  "edit 's/File2=(App)/File2=(APP)/'"
mistake "desktop token misspelt" 1 "(Dks) is not a token here" "" \
  "edit 's/Name1=(Dsk)/Name1=(Dks)/'"
mistake "registry root in lower case" 1 "as written, the key is HKEY_CURRENT_USER\\SOFTWARE\\Kantan" "" \
  "edit 's/Key2=(Local)/Key2=(local)/'"
mistake "token inside a registry value" 1 "[value-token]" --strict \
  "edit 's/Value2=(Str)C:.*/Value2=(Str)(App)\\\\/'"
mistake "target folder two levels below Program Files" 1 "[target-deep]" --strict \
  "edit 's/Folder=(Prg)\\\\Kantan/Folder=(Prg)\\\\Company\\\\Kantan/'"
mistake "program missing" 1 "the file KANTAN.EXE is not in the product folder" "" "rm KANTAN.EXE"
mistake "original of a compressed entry missing" 1 "whose name is KANTAN.HL followed by one character" "" "rm KANTAN.HLP"
mistake "plug-ins flattened away" 1 "there is no folder plugins\\ in the product folder" "" "rm -r plugins"
mistake "read-me missing" 1 "the read-me README.TXT is not in the product folder" "" "rm README.TXT"
echo "first medium checked: $count mistakes, each stopped"
