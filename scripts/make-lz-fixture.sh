#!/usr/bin/env bash
# Compresses a file with Debian's mscompress into the form that the Windows LZ functions
# expand: the replaced last character of the name stored in header byte 9, the file named
# with "_" in place of that character. Usage: make-lz-fixture.sh <file> <output folder>
set -euo pipefail
source_file=$1
out=$2
name=$(basename "$source_file")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_file" "$work/$name"
(cd "$work" && mscompress "$name")
printf '%s' "${name: -1}" | dd of="$work/${name}_" bs=1 seek=9 conv=notrunc status=none
mkdir -p "$out"
mv "$work/${name}_" "$out/${name%?}_"
