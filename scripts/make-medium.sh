#!/usr/bin/env bash
# Puts the sample distribution medium together, as a publisher would: the setup program
# as SETUP.EXE, the script and the product's files from sample/, the product's program
# startnote.exe, and the manual compressed with setupcompress (MANUAL.TXT becomes MANUAL.TX_).
# usage: make-medium.sh <setup.exe> <startnote.exe> <setupcompress> <output folder>
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 <setup.exe> <startnote.exe> <setupcompress> <output folder>" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
setup=$1 startnote=$2 compress=$(realpath "$3") medium=$4
rm -rf "$medium"
mkdir -p "$medium"
cp "$root"/sample/SETUP.INI "$root"/sample/README.TXT "$root"/sample/SAMPLE.TXT "$root"/sample/MYRTE.INI "$medium/"
cp "$setup" "$medium/SETUP.EXE"
cp "$startnote" "$medium/startnote.exe"
cp "$root/sample/MANUAL.TXT" "$medium/MANUAL.TXT"
(cd "$medium" && "$compress" MANUAL.TXT >/dev/null && rm MANUAL.TXT)
echo "medium: $medium"
