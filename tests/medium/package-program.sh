#!/usr/bin/env bash
# setupmedium --package on the repository's sample product: the YAML of the winget
# manifests read back by PyYAML and intune.json by Python's json module, every field
# compared with what the script and the options say; the zip opened by Python's zipfile
# and by Info-ZIP's unzip (programs nobody here wrote) and its SHA-256 checked by
# sha256sum. Then the cases that must leave nothing behind.
# Usage: package-program.sh <setupmedium> <sample folder>
set -euo pipefail
tool=$1 sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run <expected exit code> <args...>: output in $work/out and $work/err
run() {
  local expected=$1 status=0
  shift
  "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq "$expected" ] || { cat "$work/out" "$work/err"; fail "setupmedium $*: exit $status, not $expected"; }
}
said() {  # said <text>: standard output or error holds the text
  grep -qF -- "$1" "$work/out" "$work/err" || { cat "$work/out" "$work/err"; fail "no \"$1\" in the output"; }
}

# pe <file> <machine>: the start of a program file whose PE header names the machine
pe() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
b = bytearray(0x400)
b[0:2] = b"MZ"
b[0x3C:0x40] = struct.pack("<I", 0x80)
b[0x80:0x84] = b"PE\0\0"
b[0x84:0x86] = struct.pack("<H", int(sys.argv[2], 16))
open(sys.argv[1], "wb").write(bytes(b))
EOF
}

# product <folder> <[Product] lines, UTF-8, \n between>: the sample product with its
# program, the script in Shift-JIS with the [Product] section given in place of its own
product() {
  mkdir -p "$1"
  cp "$sample"/* "$1/"
  pe "$1/startnote.exe" 14C
  python3 - "$1/SETUP.INI" "$2" <<'EOF'
import re, sys
path, product = sys.argv[1], sys.argv[2]
text = open(path, "rb").read().decode("cp932")
text = re.sub(r"\[Product\][^\[]*", "", text)  # the sample's own section, if it has one
text = text.rstrip("\r\n") + "\r\n\r\n[Product]\r\n" + product.replace("\n", "\r\n") + "\r\n"
open(path, "wb").write(text.encode("cp932"))
EOF
}

pe "$work/setup-x64.exe" 8664
pe "$work/setup-x86.exe" 14C
pe "$work/setup-arm64.exe" AA64
printf 'MZ but no PE header' >"$work/setup-none.exe"
url=https://example.com/dl/Tollik.Myrte-1.0.zip

# --- the sample product, a 32-bit product with a 64-bit setup program, default license
product "$work/a" $'Version=1.0\nPublisher=ミルテ工房\nURL=https://example.com/myrte/\nIcon=(App)\\startnote.exe'
run 0 --lang en --setup "$work/setup-x64.exe" --package "$work/pkg-a" --id Tollik.Myrte --url "$url" \
  --description "ミルテのお知らせ画面" "$work/a" "$work/medium-a"
said "package made in"
python3 - "$work/pkg-a" "$work/medium-a" "$url" <<'EOF' || fail "the package of the sample"
import hashlib, json, os, subprocess, sys, yaml, zipfile
pkg, medium, url = sys.argv[1:]
folder = os.path.join(pkg, "manifests", "t", "Tollik", "Myrte", "1.0")
assert sorted(os.listdir(pkg)) == ["Tollik.Myrte-1.0.zip", "Tollik.Myrte-1.0.zip.sha256", "intune.json", "manifests"], os.listdir(pkg)
assert sorted(os.listdir(folder)) == ["Tollik.Myrte.installer.yaml", "Tollik.Myrte.locale.ja-JP.yaml", "Tollik.Myrte.yaml"]
def load(name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return yaml.safe_load(f)
version, locale, installer = load("Tollik.Myrte.yaml"), load("Tollik.Myrte.locale.ja-JP.yaml"), load("Tollik.Myrte.installer.yaml")

# The zip: every file and folder of the medium, at the top, with the same bytes; its hash.
zipped = os.path.join(pkg, "Tollik.Myrte-1.0.zip")
digest = hashlib.sha256(open(zipped, "rb").read()).hexdigest()
check = subprocess.run(["sha256sum", "-c", "Tollik.Myrte-1.0.zip.sha256"], cwd=pkg, capture_output=True, text=True)
assert check.returncode == 0, check.stdout + check.stderr
assert open(zipped + ".sha256").read() == digest + "  Tollik.Myrte-1.0.zip\n"
on_medium = {}
for top, folders, files in os.walk(medium):
    for name in files:
        path = os.path.join(top, name)
        on_medium[os.path.relpath(path, medium)] = open(path, "rb").read()
with zipfile.ZipFile(zipped) as z:
    assert z.testzip() is None
    assert all(i.flag_bits & 0x800 and i.compress_type == zipfile.ZIP_STORED for i in z.infolist())
    assert {n: z.read(n) for n in z.namelist()} == on_medium, sorted(z.namelist())
listing = subprocess.run(["unzip", "-Z1", zipped], capture_output=True, text=True, check=True).stdout.split()
assert sorted(listing) == sorted(on_medium), listing

# winget: the fields of schema 1.10.0 only, and the values the script and options give.
known = {
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PublisherUrl",
                      "PublisherSupportUrl", "PrivacyUrl", "Author", "PackageName", "PackageUrl", "License",
                      "LicenseUrl", "Copyright", "CopyrightUrl", "ShortDescription", "Description", "Moniker", "Tags",
                      "Agreements", "ReleaseNotes", "ReleaseNotesUrl", "PurchaseUrl", "InstallationNotes",
                      "Documentations", "Icons", "ManifestType", "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "InstallerLocale", "Platform", "MinimumOSVersion",
                  "InstallerType", "NestedInstallerType", "NestedInstallerFiles", "Scope", "InstallModes",
                  "InstallerSwitches", "InstallerSuccessCodes", "ExpectedReturnCodes", "UpgradeBehavior", "Commands",
                  "Protocols", "FileExtensions", "Dependencies", "PackageFamilyName", "ProductCode", "Capabilities",
                  "RestrictedCapabilities", "Markets", "InstallerAbortsTerminal", "ReleaseDate",
                  "InstallLocationRequired", "RequireExplicitUpgrade", "DisplayInstallWarnings",
                  "UnsupportedOSArchitectures", "UnsupportedArguments", "AppsAndFeaturesEntries",
                  "ElevationRequirement", "InstallationMetadata", "DownloadCommandProhibited", "RepairBehavior",
                  "ArchiveBinariesDependOnPath", "Installers", "ManifestType", "ManifestVersion"},
}
for manifest, kind in ((version, "version"), (locale, "defaultLocale"), (installer, "installer")):
    assert set(manifest) <= known[kind], set(manifest) - known[kind]
    assert manifest["PackageIdentifier"] == "Tollik.Myrte" and manifest["PackageVersion"] == "1.0", manifest
    assert manifest["ManifestType"] == kind and manifest["ManifestVersion"] == "1.10.0", manifest
assert version["DefaultLocale"] == locale["PackageLocale"] == "ja-JP"
assert locale["Publisher"] == "ミルテ工房" and locale["PackageName"] == "Myrte", locale
assert locale["PublisherUrl"] == locale["PackageUrl"] == "https://example.com/myrte/", locale
assert locale["License"] == "Proprietary" and locale["ShortDescription"] == "ミルテのお知らせ画面", locale
assert installer["InstallerType"] == "zip" and installer["NestedInstallerType"] == "exe"
assert installer["NestedInstallerFiles"] == [{"RelativeFilePath": "SETUP.EXE"}] and "SETUP.EXE" in on_medium
assert installer["Scope"] == "machine" and installer["ElevationRequirement"] == "elevationRequired"
assert installer["InstallerSwitches"] == {"Silent": "/S", "SilentWithProgress": "/PASSIVE", "Log": '/LOG="<LOGPATH>"',
                                          "InstallLocation": '/D="<INSTALLPATH>"'}, installer["InstallerSwitches"]
assert installer["InstallerSuccessCodes"] == [3010]  # 0 is winget's own: the schema takes no 0
assert installer["ExpectedReturnCodes"] == [{"InstallerReturnCode": 1618, "ReturnResponse": "installInProgress"},
                                            {"InstallerReturnCode": 3, "ReturnResponse": "invalidParameter"},
                                            {"InstallerReturnCode": 4, "ReturnResponse": "contactSupport"}]
assert installer["ProductCode"] == "Myrte"
assert installer["AppsAndFeaturesEntries"] == [{"DisplayName": "Myrte", "Publisher": "ミルテ工房", "ProductCode": "Myrte"}]
assert installer["Installers"] == [{"Architecture": "x64", "InstallerUrl": url, "InstallerSha256": digest.upper()}]

# Intune: the properties of Graph's win32LobApp only, and their values.
with open(os.path.join(pkg, "intune.json"), encoding="utf-8") as f:
    app = json.load(f)
graph = {"@odata.type", "displayName", "description", "publisher", "largeIcon", "isFeatured", "privacyInformationUrl",
         "informationUrl", "owner", "developer", "notes", "fileName", "installCommandLine", "uninstallCommandLine",
         "applicableArchitectures", "minimumFreeDiskSpaceInMB", "minimumMemoryInMB", "minimumNumberOfProcessors",
         "minimumCpuSpeedInMHz", "rules", "installExperience", "returnCodes", "msiInformation", "setupFilePath",
         "minimumSupportedWindowsRelease", "displayVersion", "allowAvailableUninstall"}
assert set(app) <= graph, set(app) - graph
entry = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Myrte"
assert app["@odata.type"] == "#microsoft.graph.win32LobApp"
assert (app["displayName"], app["publisher"], app["displayVersion"]) == ("Myrte", "ミルテ工房", "1.0"), app
assert app["description"] == "ミルテのお知らせ画面" and app["informationUrl"] == "https://example.com/myrte/"
assert (app["fileName"], app["setupFilePath"], app["installCommandLine"]) == ("SETUP.intunewin", "SETUP.EXE", "SETUP.EXE /S")
assert app["installExperience"] == {"@odata.type": "#microsoft.graph.win32LobAppInstallExperience",
                                    "runAsAccount": "system", "deviceRestartBehavior": "basedOnReturnCode"}
assert app["rules"] == [{"@odata.type": "#microsoft.graph.win32LobAppRegistryRule", "ruleType": "detection",
                         "check32BitOn64System": True, "keyPath": entry, "valueName": "DisplayVersion",
                         "operationType": "version", "operator": "greaterThanOrEqual", "comparisonValue": "1.0"}], app["rules"]
assert [(c["returnCode"], c["type"]) for c in app["returnCodes"]] == [
    (0, "success"), (3010, "softReboot"), (1618, "retry"), (1, "failed"), (3, "failed"), (4, "failed")]
assert all(c["@odata.type"] == "#microsoft.graph.win32LobAppReturnCode" for c in app["returnCodes"])
command = app["uninstallCommandLine"]
for part in ("OpenBaseKey('LocalMachine','Registry32')", "OpenSubKey('" + entry.split("\\", 1)[1] + "')",
             "GetValue('InstallLocation')", "'UNSETUP.INI'", "'APPUNSET.EXE'", "'/S'", "-Wait -PassThru"):
    assert part in command, (part, command)
EOF

# --- a 64-bit product whose texts need escaping, with a tree that holds an empty folder
# and Japanese names; its own license
product "$work/b" $'Platform=x64\nVersion=2.0 (β)\nPublisher=ミルテ "工房" \\ #1: x\x01\nURL=www.example.com'
python3 - "$work/b/SETUP.INI" <<'EOF'
import sys
path = sys.argv[1]
text = open(path, "rb").read().decode("cp932")
text = text.replace("UnSetupKey=Myrte", "UnSetupKey=Myrte's \"Pro\"")
text += "[CopyFolder]\r\nFolder1=(App)\\データ\r\n"
open(path, "wb").write(text.encode("cp932"))
EOF
mkdir -p "$work/b/データ/空" "$work/b/データ/中"
printf 'ミルテ' >"$work/b/データ/中/説明.txt"
run 0 --lang en --setup "$work/setup-x86.exe" --package "$work/pkg-b" --id "Tollik.Myrte.Pro" --url "HTTPS://example.com/b.zip" \
  --license "MIT or 'other'" --description 'say "hi" \ #' "$work/b" "$work/medium-b"
said "[package-url-left-out]"
python3 - "$work/pkg-b" <<'EOF' || fail "the package of a 64-bit product"
import json, os, sys, yaml, zipfile
pkg = sys.argv[1]
folder = os.path.join(pkg, "manifests", "t", "Tollik", "Myrte", "Pro", "2.0 (β)")
locale = yaml.safe_load(open(os.path.join(folder, "Tollik.Myrte.Pro.locale.ja-JP.yaml"), encoding="utf-8"))
installer = yaml.safe_load(open(os.path.join(folder, "Tollik.Myrte.Pro.installer.yaml"), encoding="utf-8"))
name, publisher = "Myrte's \"Pro\"", "ミルテ \"工房\" \\ #1: x\x01"
assert locale["PackageVersion"] == "2.0 (β)" and locale["Publisher"] == publisher and locale["PackageName"] == name, locale
assert "PackageUrl" not in locale and "PublisherUrl" not in locale, locale
assert locale["License"] == "MIT or 'other'" and locale["ShortDescription"] == 'say "hi" \\ #', locale
assert installer["Installers"][0]["Architecture"] == "x86" and installer["ProductCode"] == name, installer
assert installer["AppsAndFeaturesEntries"] == [{"DisplayName": name, "Publisher": publisher, "ProductCode": name}]
app = json.load(open(os.path.join(pkg, "intune.json"), encoding="utf-8"))
assert app["rules"][0]["check32BitOn64System"] is False and app["rules"][0]["keyPath"].endswith("\\Uninstall\\" + name)
assert app["publisher"] == publisher and "informationUrl" not in app
# The key in PowerShell's single quotes (a quote doubled) and the double quote escaped for
# the command line that starts PowerShell.
assert "OpenBaseKey('LocalMachine','Registry64').OpenSubKey('SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Myrte''s \\\"Pro\\\"')" in app["uninstallCommandLine"], app["uninstallCommandLine"]
with zipfile.ZipFile(os.path.join(pkg, "Tollik.Myrte.Pro-2.0 (β).zip")) as z:
    names = z.namelist()
    assert "データ/空/" in names and "データ/中/" in names and z.read("データ/中/説明.txt") == "ミルテ".encode(), names
EOF

# --- the architecture from each setup program's PE header
for machine in x86:14C x64:8664 arm64:AA64; do
  rm -rf "$work/pkg-m" "$work/medium-m"
  run 0 --setup "$work/setup-${machine%%:*}.exe" --package "$work/pkg-m" --id T.M --url "$url" --description abc "$work/a" "$work/medium-m"
  grep -q "^- Architecture: ${machine%%:*}$" "$work/pkg-m/manifests/t/T/M/1.0/T.M.installer.yaml" || fail "not ${machine%%:*}"
done

# --- what must leave no package: a table of (exit code, code, product, options); the
# product folder "a" is the sample above, the others lack what a channel requires
product "$work/no-version" $'Publisher=ミルテ工房'
product "$work/no-publisher" $'Version=1.0\nPublisher='
product "$work/bad-version" $'Version=1.0/beta\nPublisher=ミルテ工房'
product "$work/bad-key" $'Version=1.0\nPublisher=ミルテ工房'
sed -i 's/^UnSetupKey=Myrte/UnSetupKey=" "/' "$work/bad-key/SETUP.INI"
product "$work/faulty" $'Version=1.0\nPublisher=ミルテ工房'
sed -i 's/^File=(App)\\startnote.exe/File=(App)\\NONE.EXE/' "$work/faulty/SETUP.INI"  # [ExecuteFile]
mkdir -p "$work/full" && printf 'kept' >"$work/full/OLD.TXT"
printf 'x' >"$work/a-file"
ok=(--setup "$work/setup-x64.exe" --id Tollik.Myrte --url "$url" --description abc)
while IFS='|' read -r status code from options; do
  [ -n "$status" ] || continue
  rm -rf "$work/medium-x" "$work/pkg-x"
  eval "extra=($options)"
  run "$status" --lang en "${ok[@]}" --package "$work/pkg-x" "${extra[@]}" "$work/$from" "$work/medium-x"
  said "[$code]"
  [ ! -e "$work/pkg-x" ] || fail "$code: a package folder was made"
  [ -z "$(ls -A "$work" | grep partial)" ] || fail "$code: a partial package was left"
  case $code in
    package-zip* | package-write | package-place | "") ;;
    *) [ ! -e "$work/medium-x" ] || fail "$code: a medium was made" ;;
  esac
done <<EOF
1|package-no-version|no-version|
1|package-no-publisher|no-publisher|
1|package-bad-version|bad-version|
1|package-entry-key|bad-key|
2|package-bad-id|a|--id Myrte
2|package-bad-id|a|--id 'Tollik.My rte'
2|package-bad-id|a|--id Tollik..Myrte
2|package-bad-id|a|--id Tollik.Myrte/x
2|package-bad-url|a|--url http://example.com/m.zip
2|package-bad-url|a|--url 'https://'
2|package-bad-url|a|--url 'https://example.com/a b.zip'
2|package-bad-license|a|--license x
2|package-bad-description|a|--description ab
2|package-setup-machine|a|--setup "$work/setup-none.exe"
2|package-folder-medium|a|--package "$work/medium-x/pkg"
2|package-folder-product|a|--package "$work/a/pkg"
EOF
# Options that come without the others, or --package without them.
run 2 --lang en --setup "$work/setup-x64.exe" --package "$work/pkg-x" --id Tollik.Myrte --url "$url" "$work/a" "$work/medium-x"
said "[package-options]"
run 2 --lang en --setup "$work/setup-x64.exe" --id Tollik.Myrte "$work/a" "$work/medium-x"
said "[package-options]"
[ ! -e "$work/pkg-x" ] && [ ! -e "$work/medium-x" ] || fail "an option problem left files"
# A package folder that is not empty keeps what it holds and gets nothing more.
run 2 --lang en "${ok[@]}" --package "$work/full" "$work/a" "$work/medium-x"
said "[package-folder-not-empty]"
[ "$(ls -A "$work/full")" = OLD.TXT ] || fail "the full package folder was changed"
# A medium with errors is made and checked, but gets no package.
run 1 --lang en "${ok[@]}" --package "$work/pkg-x" "$work/faulty" "$work/medium-x"
said "no package was made"
[ -f "$work/medium-x/SETUP.EXE" ] && [ ! -e "$work/pkg-x" ] || fail "the faulty medium"
# A package that cannot be written, below a file: nothing of it stays.
rm -rf "$work/medium-x"
run 2 --lang en "${ok[@]}" --package "$work/a-file/pkg" "$work/a" "$work/medium-x"
said "[package-write]"
[ -f "$work/a-file" ] || fail "the file in the way was touched"
# An empty package folder takes the package.
rm -rf "$work/medium-x" && mkdir "$work/empty"
run 0 "${ok[@]}" --package "$work/empty" "$work/a" "$work/medium-x"
[ -f "$work/empty/intune.json" ] || fail "no package in the empty folder"
[ -z "$(ls -A "$work" | grep partial)" ] || fail "a partial package was left"
echo "setupmedium package checked"
