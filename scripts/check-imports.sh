#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that is not part of Windows itself.
# Usage: check-imports.sh <objdump> <program.exe>...
set -euo pipefail
objdump=$1
shift
# Only DLLs that Windows always takes from its own folder (comctl32 comes by the manifest):
# a program started from a Downloads folder must not load a planted copy before its first line.
allowed=" kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll ole32.dll oleaut32.dll advapi32.dll shlwapi.dll msvcrt.dll "
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
  if [ -z "$dlls" ]; then
    echo "FAIL $exe: no import table found"
    status=1
    continue
  fi
  for dll in $dlls; do
    case "$allowed" in
      *" $dll "*) ;;
      *) echo "FAIL $exe imports $dll"; status=1 ;;
    esac
  done
  echo "$(basename "$exe"): $(echo $dlls)"
done
exit $status
