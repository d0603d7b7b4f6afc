#!/usr/bin/env bash
# The built setupcheck program: exit codes, clear messages for media it cannot check, its
# JSON read back by Python's json module, and a compressed file made by Debian's
# mscompress (a program nobody here wrote), whose header leaves the name's last character 0.
# Usage: check-program.sh <setupcheck>
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run <expected exit code> <args...>: output in $work/out and $work/err
run() {
  local expected=$1 status=0
  shift
  "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq "$expected" ] || { cat "$work/out" "$work/err"; fail "setupcheck $*: exit $status, not $expected"; }
}

# JSON that Python parses, with the fields a pipeline reads.
json_ok() {  # json_ok <file> <python condition on the parsed object j>
  python3 - "$1" "$2" <<'EOF' || fail "JSON of $1: $2"
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    j = json.load(f)
for finding in j.get("findings", []):
    assert set(finding) == {"severity", "line", "code", "message"}, finding
    assert finding["severity"] in ("error", "warning") and isinstance(finding["line"], int), finding
if not eval(sys.argv[2]):
    print(json.dumps(j, ensure_ascii=False, indent=1))
    sys.exit(1)
EOF
}

# A clean medium, in Shift-JIS as a publisher's editor saves it.
clean="$work/clean"
mkdir -p "$clean"
printf 'MZ' > "$clean/SETUP.EXE"
printf 'prog' > "$clean/PROG.EXE"
printf '[Title]\r\nSetup=ミルテ\r\nUnSetupKey=Myrte\r\n[Product]\r\nVersion=1.0\r\nPublisher=ミルテ工房\r\n[CopyFile]\r\nFile1=(App)\\PROG.EXE\r\n' | iconv -f UTF-8 -t CP932 > "$clean/SETUP.INI"
run 0 "$clean"
grep -q "エラー 0 件" "$work/out" || fail "no Japanese summary line by default"
grep -q "ミルテ" "$work/out" || fail "the title is not shown in UTF-8"
run 0 --lang en "$clean/SETUP.INI"
grep -q "0 errors" "$work/out" || fail "no English summary line with --lang en"
run 0 --json "$clean"
json_ok "$work/out" 'j["errors"] == 0 and j["summary"]["title"]["setup"] == "ミルテ" and j["summary"]["files"][0]["destination"].endswith("\\PROG.EXE")'
run 0 --strict "$clean"

# Findings whose messages need escaping: quotes, backslashes, a tab and a control character.
bad="$work/bad"
mkdir -p "$bad"
printf 'MZ' > "$bad/SETUP.EXE"
printf '[Title]\r\nSetup="say "hi"\x01"\r\nSet\tup=x\r\nUnSetupKey=x\r\n[CopyFile]\r\nFile1=(App)\\NONE.TXT\r\nFile0100=(App)\\X\r\n[Product]\r\nVersion=1\r\nPublisher=P\r\n' > "$bad/SETUP.INI"
run 1 --json --lang en "$bad"
json_ok "$work/out" '[(f["code"], f["line"]) for f in j["findings"]] == [("unknown-key", 3), ("missing-source", 6), ("key-leading-zero", 7)] and "\t" in j["findings"][0]["message"] and j["summary"]["title"]["setup"] == "say \"hi\"\x01"'
run 1 "$bad"
grep -q "SETUP.INI:6: エラー" "$work/out" || fail "no line-numbered Japanese error"

# mscompress leaves the replaced character 0: the checker warns; with it patched, not.
lz="$work/lz"
mkdir -p "$lz"
printf 'MZ' > "$lz/SETUP.EXE"
printf 'read me\r\n' > "$work/README.TXT"
(cd "$work" && mscompress README.TXT)  # writes README.TXT_
mv "$work/README.TXT_" "$lz/README.TX_"
printf '[CopyFile]\r\nFile1=(App)\\README.TX_\r\n[Title]\r\nUnSetupKey=T\r\n[Product]\r\nVersion=1\r\nPublisher=P\r\n' > "$lz/SETUP.INI"
run 0 --json "$lz"
json_ok "$work/out" '[f["code"] for f in j["findings"]] == ["lz-no-name"]'
# --strict: the warning fails the check, and the counts say why.
run 1 --strict --lang en "$lz"
grep -q "0 errors, 1 warning (--strict: the warnings fail the check)" "$work/out" || fail "no --strict note"
run 1 --json --strict "$lz"
printf 'T' | dd of="$lz/README.TX_" bs=1 seek=9 conv=notrunc status=none
run 0 --json "$lz"
json_ok "$work/out" 'j["findings"] == [] and j["summary"]["files"][0]["destination"].endswith("\\README.TXT") and j["summary"]["files"][0]["compressed"]'

# Media that cannot be checked: exit code 2 and a clear message.
run 2 "$work/none"
grep -q "none" "$work/err" || fail "no message naming the missing folder"
mkdir -p "$work/empty" && : > "$work/empty/SETUP.INI"
run 2 --lang en "$work/empty"
grep -q "is empty" "$work/err" || fail "no clear message for an empty script"
mkdir -p "$work/binary" && head -c 4096 "$tool" > "$work/binary/SETUP.INI"
run 2 --lang en "$work/binary"
grep -q "not a text file" "$work/err" || fail "no clear message for a binary script"
run 2 --json "$work/binary"
json_ok "$work/out" 'j["fatal"]["code"] == "script-binary" and j["fatal"]["message"]'
mkdir -p "$work/noscript"
run 2 "$work/noscript"
grep -q "SETUP.INI" "$work/err" || fail "no message naming SETUP.INI"

# Usage.
run 0 --help
grep -q -- "--json" "$work/out" || fail "--help does not list --json"
run 2 --bogus "$clean"
run 2 --lang fr "$clean"
run 2
echo "setupcheck program checked"
