#!/usr/bin/env bash
# Installs a medium through the real window under Wine, then checks the result with tools
# that nobody here wrote: lnkinfo for the shell links, Python for the uninstall record,
# Wine's reg and uninstaller for the registry and the Add/Remove Programs list.
# Usage: check-install.sh <win64 build folder> [<build folder of the programs>]
# The second folder gives setup.exe and startnote.exe, such as those of the release build;
# by default they come from the first, which gives the test program in any case.
set -euo pipefail
build=$(cd "$1" && pwd)
programs_build=$(cd "${2:-$1}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
state=${TOL_WINE_STATE:-$here/build/wine}
. "$here/scripts/wine-env.sh" "$state"
wine_prepare_prefix

fail() { echo "FAIL: $*"; exit 1; }
drive_c="$WINEPREFIX/drive_c"
user_dir="$drive_c/users/$(whoami)"
programs="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
target_unix="$drive_c/TolCheck"

# A clean start: no earlier install of this product.
rm -rf "$target_unix" "$programs/TolCheck" "$user_dir/Desktop/TolCheck.lnk"
wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TolCheck' /f /reg:32 >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\TolCheck' /f >/dev/null 2>&1 || true

medium="$build/check-medium"
rm -rf "$medium"
mkdir -p "$medium"
cp "$programs_build/setup/setup.exe" "$medium/SETUP.EXE"
cp "$programs_build/startnote/startnote.exe" "$medium/startnote.exe"
printf 'note\r\n' > "$medium/NOTE.TXT"
python3 - "$medium/SETUP.INI" <<'PY'
import sys
script = '''[Title]
Setup=TolCheck
UnSetup=TolCheck の削除
UnSetupKey=TolCheck
[MakeFolder]
Folder1=(App)\\DATA
[CopyFile]
File1=(App)\\startnote.exe,/F
File2=(App)\\DATA\\NOTE.TXT,/C
[ShortCut]
Make1=(App)\\startnote.exe
Name1=(Dsk)\\TolCheck
Make2=(App)\\startnote.exe
Name2=(Sta)\\TolCheck\\TolCheck
[Registry]
Key1=(Cuser)\\Software\\TolCheck
Name1=Count
Value1=(Int)42
[DeleteRegistry]
Key1=(Cuser)Software\\TolCheck
[DefaultFolder]
Folder=(Prg)\\TolCheck
'''
open(sys.argv[1], 'wb').write(script.replace('\n', '\r\n').encode('cp932'))
PY

TOL_CHECK_MEDIUM="Z:$medium" TOL_CHECK_TARGET='C:\TolCheck\' \
  "$here/scripts/wine-run.sh" "$build/tests/e2e/e2e_scenarios.exe" --gtest_filter='InstallChecked.*' \
  | tail -3 | grep -q PASSED || fail "the install through the window"

# The links, as lnkinfo reads them.
for link in "$user_dir/Desktop/TolCheck.lnk" "$programs/TolCheck/TolCheck.lnk"; do
  [ -f "$link" ] || fail "no link $link"
  info=$(lnkinfo "$link")
  grep -qiF 'C:\TolCheck\startnote.exe' <<<"$info" || fail "link target in $link: $info"
  grep -i 'Working directory' <<<"$info" | grep -qiF 'C:\TolCheck\' || fail "working folder in $link: $info"
done

# The record, read as a plain Shift-JIS INI file.
python3 - "$target_unix/UNSETUP.INI" <<'PY' || fail "the record"
import sys
text = open(sys.argv[1], 'rb').read().decode('cp932')
assert '\r\n' in text
sections, current = [], None
values = {}
for line in text.split('\r\n'):
    if line.startswith('['):
        current = line[1:line.index(']')]
        sections.append(current)
    elif '=' in line:
        k, v = line.split('=', 1)
        values[(current, k)] = v
expected = ['Information', 'Title', 'SetupFolder', 'DeleteFolder', 'DeleteFile', 'DeleteShortCut', 'DeleteRegistry',
            'RegistryValue', 'CreatedRegistryKey', 'UnSetupRegistryKey']
assert sections == expected, sections
assert values[('Title', 'UnSetup')] == 'TolCheck の削除'
assert values[('SetupFolder', 'Folder')] == 'C:\\TolCheck\\'
assert values[('DeleteFolder', 'Folder1')] == 'C:\\TolCheck\\DATA\\'
assert values[('DeleteFile', 'File1')] == 'C:\\TolCheck\\startnote.exe,/F'
assert values[('DeleteFile', 'File2')] == 'C:\\TolCheck\\DATA\\NOTE.TXT,/C'
assert values[('DeleteFile', 'File3')] == 'C:\\TolCheck\\UNSETUP.INI'
assert ('DeleteFile', 'File4') not in values
links = [values[('DeleteShortCut', 'File1')], values[('DeleteShortCut', 'File2')]]
assert links[0].endswith('\\Desktop\\TolCheck.lnk'), links
assert links[1].endswith('\\Programs\\TolCheck\\TolCheck.lnk'), links
assert values[('DeleteRegistry', 'Key1')] == '(Cuser)Software\\TolCheck'
assert values[('DeleteRegistry', 'View1')] == '32'
assert values[('RegistryValue', 'Key1')] == '(Cuser)Software\\TolCheck'
assert values[('RegistryValue', 'Name1')] == 'Count'
assert values[('RegistryValue', 'View1')] == '32'
assert values[('CreatedRegistryKey', 'Key1')] == '(Cuser)Software\\TolCheck'
assert values[('UnSetupRegistryKey', 'Key')] == 'SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolCheck'
assert values[('UnSetupRegistryKey', 'View')] == '32'
print('record ok')
PY

# The registry and the Add/Remove Programs list, as Wine's own tools show them: the entry
# lies in the 32-bit view, as a 32-bit installer's does.
uninstall=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TolCheck' /v UninstallString /reg:32 2>/dev/null | tr -d '\r')
grep -qF 'APPUNSET.EXE "C:\TolCheck\UNSETUP.INI"' <<<"$uninstall" || fail "UninstallString: $uninstall"
count=$(wine reg query 'HKCU\Software\TolCheck' /v Count 2>/dev/null | tr -d '\r')
grep -qiE 'REG_DWORD\s+0x2a' <<<"$count" || fail "registry value: $count"
# The list is read whole first: grep -q ending early would break the pipe of a long list.
listed=$(timeout 60 wine uninstaller --list 2>/dev/null | tr -d '\r')
grep -q '|||TolCheck$' <<<"$listed" || fail "not in the Add/Remove Programs list"
echo "install checked: links, record, registry and the Add/Remove Programs list"

# The uninstall by the registered command removes it from that list, and its files and links.
TOL_CHECK_UNINSTALL=1 "$here/scripts/wine-run.sh" "$build/tests/e2e/e2e_scenarios.exe" \
  --gtest_filter='InstallChecked.UninstallByTheRegisteredCommand' | tail -3 | grep -q PASSED || fail "the uninstall"
listed=$(timeout 60 wine uninstaller --list 2>/dev/null | tr -d '\r')
if grep -q '|||TolCheck$' <<<"$listed"; then
  fail "still in the Add/Remove Programs list"
fi
[ ! -e "$target_unix" ] || fail "the setup folder is still there"
[ ! -e "$user_dir/Desktop/TolCheck.lnk" ] && [ ! -e "$programs/TolCheck" ] || fail "links are still there"
echo "uninstall checked: gone from the Add/Remove Programs list, folder and links removed"
