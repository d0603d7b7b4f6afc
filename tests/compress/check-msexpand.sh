#!/usr/bin/env bash
# The compressor's output expands byte for byte with Debian's msexpand (a program nobody
# here wrote), for empty, tiny, incompressible and large files, one or several in a call;
# and its errors are clear.
# The Windows tests expand its output with the platform's LZ functions, 100 MB included.
# Usage: check-msexpand.sh <setupcompress>
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

: > "$work/EMPTY.DAT"
printf 'a' > "$work/TINY.TXT"
head -c 1048576 /dev/urandom > "$work/RANDOM.BIN"
# 10 MB of text runs with incompressible pieces between them (msexpand reads slowly, about
# 2 s a megabyte; the 100 MB case is expanded by the platform's own functions instead).
for i in $(seq 1 10); do
  yes "setup folder ミルテ file $i" | head -c 1000000 || true  # yes ends on the closed pipe
  head -c 48576 /dev/urandom
done > "$work/LARGE.DAT"
for name in EMPTY.DAT TINY.TXT RANDOM.BIN LARGE.DAT; do
  "$tool" "$work/$name" >/dev/null || fail "compress $name"
  packed="$work/${name%?}_"
  [ "$(head -c 4 "$packed")" = "SZDD" ] || fail "$name: no SZDD header"
  [ "$(dd if="$packed" bs=1 skip=9 count=1 status=none)" = "${name: -1}" ] || fail "$name: replaced character"
  msexpand < "$packed" > "$work/expanded" || fail "msexpand $name"
  cmp -s "$work/expanded" "$work/$name" || fail "$name differs after msexpand"
  echo "$name: $(stat -c %s "$work/$name") -> $(stat -c %s "$packed") bytes, identical after msexpand"
done

# Clear errors: an output that exists, an input that cannot be read.
if "$tool" "$work/TINY.TXT" 2>"$work/err"; then fail "overwrote an existing output"; fi
grep -q "exists already" "$work/err" || fail "no clear message for an existing output"
if "$tool" "$work/NONE.TXT" 2>"$work/err"; then fail "accepted a missing input"; fi
grep -q "cannot read" "$work/err" || fail "no clear message for a missing input"

# Several files in one call: one that fails is told, the others are still compressed.
mkdir "$work/many"
printf 'first\r\n' > "$work/many/ONE.TXT"
printf 'third' > "$work/many/THREE.DAT"
status=0
"$tool" "$work/many/ONE.TXT" "$work/many/MISSING.TXT" "$work/many/THREE.DAT" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "several files, one missing: exit $status, not 1"
grep -q "cannot read .*MISSING.TXT" "$work/err" || fail "the missing file is not named"
for name in ONE.TXT THREE.DAT; do
  msexpand < "$work/many/${name%?}_" | cmp -s - "$work/many/$name" || fail "$name of several not compressed"
done
# Two files that exist are two inputs; a second name that does not exist is the output.
rm "$work/many/ONE.TX_" "$work/many/THREE.DA_"
"$tool" "$work/many/ONE.TXT" "$work/many/THREE.DAT" >/dev/null || fail "two files"
[ -f "$work/many/ONE.TX_" ] && [ -f "$work/many/THREE.DA_" ] || fail "two files not both compressed"
"$tool" "$work/many/ONE.TXT" "$work/many/packed" >/dev/null || fail "a file and its output"
msexpand < "$work/many/packed" | cmp -s - "$work/many/ONE.TXT" || fail "the output named is not the file compressed"
echo "compressor checked"
