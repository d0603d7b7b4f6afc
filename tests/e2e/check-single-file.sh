#!/usr/bin/env bash
# One executable that carries the sample medium, signed with a certificate made here
# (openssl, osslsigncode: tools that nobody here wrote), installed and removed under Wine;
# then the same file with one byte of its medium changed, cut short, and with a changed
# digest: the signature check fails where the bytes are signed, and the program installs
# nothing and ends with 1.
# Usage: check-single-file.sh <win64 build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
state=${TOL_WINE_STATE:-$here/build/wine}
. "$here/scripts/wine-env.sh" "$state"
wine_prepare_prefix

fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The medium maker and checker of this machine (the publisher's side), built when missing.
maker=$here/build/native/tools/medium/setupmedium
checker=$here/build/native/tools/check/setupcheck
if [ ! -x "$maker" ] || [ ! -x "$checker" ]; then
  (cd "$here" && cmake --preset native >/dev/null && cmake --build --preset native --target setupmedium setupcheck >/dev/null)
fi

product=$work/product
mkdir -p "$product"
cp "$here"/sample/* "$product/"
cp "$build/startnote/startnote.exe" "$product/startnote.exe"

# A code-signing certificate of our own.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tollik Test Publisher" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
sign="osslsigncode sign -certs '$work/cert.pem' -key '$work/key.pem' -n Myrte -in {in} -out {out}"
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.txt" 2>&1; }

single=$work/MyrteSetup.exe
"$maker" --lang en --setup "$build/setup/setup.exe" --sign "$sign >/dev/null" --single-file "$single" "$product" \
  || fail "setupmedium --single-file --sign"
verify "$single" || { cat "$work/verify.txt"; fail "the signed single file does not verify"; }

drive_c="$WINEPREFIX/drive_c"
target='C:\TolSingle\'
target_unix="$drive_c/TolSingle"
rm -rf "$target_unix"
unsetup() { wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Myrte' /f /reg:32 >/dev/null 2>&1 || true; }
unsetup

# Damaged copies first: each ends with 1, with a medium line in its log, and installs nothing
# (a changed script, a changed file of the product, a cut file, a changed digest).
python3 - "$single" "$work" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
work = sys.argv[2]
pe = struct.unpack_from('<I', data, 0x3C)[0]
cert_offset = struct.unpack_from('<I', data, pe + 24 + 112 + 4 * 8)[0]
end = cert_offset
while data[end - 1] == 0: end -= 1
trailer = data[end - 72:end]
program, index_offset, index_size = struct.unpack_from('<QQQ', trailer)
script_at = data.index(b'[Title]', program)          # a byte of the script inside the medium
changed = bytearray(data); changed[script_at + 1] ^= 0x20
open(work + '/changed.exe', 'wb').write(changed)
program_at = data.index(b'MZ', program + 1)               # the product's program, read only by the install
file_changed = bytearray(data); file_changed[program_at + 5000] ^= 0x01
open(work + '/file.exe', 'wb').write(file_changed)
open(work + '/cut.exe', 'wb').write(data[:index_offset + 10])
digest = bytearray(data); digest[index_offset + 40] ^= 0x01    # inside the first entry of the index
open(work + '/digest.exe', 'wb').write(digest)
PY
verify "$work/changed.exe" && fail "a changed byte of the medium still verifies"
"$checker" --lang en "$single" >"$work/check.txt" || { cat "$work/check.txt"; fail "setupcheck refuses the single file"; }
grep -q '^0 errors' "$work/check.txt" || fail "setupcheck did not check the medium inside"
status=0
"$checker" --lang en "$work/changed.exe" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "setupcheck took a changed single file (exit $status)"
verify "$work/digest.exe" && fail "a changed digest still verifies"
for bad in changed file cut digest; do
  status=0
  timeout 120 wine "Z:$work/$bad.exe" /S "/D=$target" "/LOG=Z:$work/$bad.log" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "$bad: exit code $status, not 1"
  grep -q $'^failed\tmedium\t' "$work/$bad.log" || { cat "$work/$bad.log"; fail "$bad: no medium line in the log"; }
  [ ! -e "$target_unix" ] || fail "$bad: something was installed"
done

# The signed file installs as the folder would, and its uninstaller is signed too.
timeout 120 wine "Z:$single" /S "/D=$target" "/LOG=Z:$work/install.log" >/dev/null 2>&1 || { cat "$work/install.log"; fail "install"; }
cmp "$here/sample/MANUAL.TXT" "$target_unix/MANUAL.TXT" || fail "the expanded manual differs"
cmp "$product/startnote.exe" "$target_unix/startnote.exe" || fail "the program differs"
[ -e "$target_unix/DATA/USER/MYRTE.INI" ] || fail "the nested file is missing"
ls "$drive_c/users/$(whoami)/Temp" | grep -q TOLMEDIUM && fail "the run's folder of the medium stayed"
uninstaller="$drive_c/windows/APPUNSET.EXE"
verify "$uninstaller" || { cat "$work/verify.txt"; fail "the installed uninstaller does not verify"; }
python3 - "$uninstaller" "$single" <<'PY' || fail "the uninstaller carries the medium"
import sys
un = open(sys.argv[1], 'rb').read()
# The program alone: not marked as carrying a medium, and far smaller than the whole.
sys.exit(0 if b'TOLLIK-CARRIES-MEDIUM=0' in un and len(un) * 2 < len(open(sys.argv[2], 'rb').read()) else 1)
PY
timeout 120 wine 'C:\windows\APPUNSET.EXE' "${target}UNSETUP.INI" /S >/dev/null 2>&1 || fail "uninstall"
[ ! -e "$target_unix/startnote.exe" ] || fail "the uninstall left the program"
rm -rf "$target_unix"
unsetup
echo "single file: signed, verified, installed, removed; damaged copies refused"
