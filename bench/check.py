#!/usr/bin/env python3
"""Checks that an install of the benchmark did its work, or that its uninstall undid it,
so that no time in the table comes from a run that did less than the others.

Usage: check.py <plan.json> <ours|ours-quiet|nsis|msi> <installed|removed>
An uninstall leaves the files that setup leaves: those marked ",/L", and in a silent run
those marked ",/C" (setup /S and the NSIS uninstaller with /S keep them; the MSI package,
which wixl cannot mark permanent, removes them all). Needs the Wine environment of scripts/wine-env.sh (WINEPREFIX, HOME). Prints what is
wrong, one line each, and exits 1 when anything is.
"""
import glob
import json
import os
import subprocess
import sys


def unix_path(prefix, windows_path):
    drive, rest = windows_path.split(":", 1)
    return os.path.join(prefix, "drive_" + drive.lower(), *[p for p in rest.split("\\") if p])


def link_roots(prefix, home):
    drive_c = os.path.join(prefix, "drive_c")
    roots = [home]
    for user in glob.glob(os.path.join(drive_c, "users", "*")):
        roots.append(os.path.join(user, "Desktop"))
        menu = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu")
        roots += [os.path.join(menu, "Programs"), os.path.join(menu, "Programs", "Startup"),
                  os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows", "SendTo")]
    menu = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu")
    roots += [os.path.join(menu, "Programs"), os.path.join(menu, "Programs", "Startup")]
    return roots


def registry_has(key, view, value=None):
    """Whether the key (and value) is there in that view of the registry ("32" or "64")."""
    command = ["wine", "reg", "query", key] + (["/v", value] if value else []) + ["/reg:" + view]
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=120)
    return result.returncode == 0


def main():
    kinds = {"ours": ("ours", {",/L"}), "ours-quiet": ("ours", {",/L", ",/C"}), "nsis": ("nsis", {",/L", ",/C"}),
             "msi": ("msi", set())}
    if len(sys.argv) != 4 or sys.argv[2] not in kinds or sys.argv[3] not in ("installed", "removed"):
        raise SystemExit("usage: check.py <plan.json> <ours|ours-quiet|nsis|msi> <installed|removed>")
    with open(sys.argv[1], encoding="utf-8") as f:
        plan = json.load(f)
    which, state = sys.argv[2], sys.argv[3]
    key, kept_options = kinds[which]
    where = plan[key]
    prefix, home = os.environ["WINEPREFIX"], os.environ["HOME"]
    installed = state == "installed"
    wrong = []

    folder = unix_path(prefix, where["folder"])
    kept = [f for f in plan["files"] if f["option"] in kept_options]
    for f in plan["files"]:
        path = os.path.join(folder, *f["rel"].split("\\"))
        if installed and (not os.path.isfile(path) or os.path.getsize(path) != f["bytes"]):
            wrong.append(f"missing or short: {path}")
        if not installed and f not in kept and os.path.exists(path):
            wrong.append(f"left behind: {path}")
    if installed and not os.path.isdir(folder):
        wrong.append(f"no folder {folder}")
    if not installed and not kept and os.path.exists(folder):
        wrong.append(f"folder left behind: {folder}")

    roots = link_roots(prefix, home)
    for link in where["links"]:
        found = [r for r in roots if os.path.isfile(os.path.join(r, *link.split("\\")))]
        if installed and not found:
            wrong.append(f"no shortcut {link}")
        if not installed and found:
            wrong.append(f"shortcut left behind: {link} in {found[0]}")

    if registry_has("HKLM\\" + where["arp_key"], where["arp_view"]) != installed:
        wrong.append(("no" if installed else "left behind:") + " Add/Remove Programs entry " + where["arp_key"])
    if installed:
        for v in plan["values"]:
            if not registry_has(v["root"] + "\\" + v["key"], plan["view"], v["name"]):
                wrong.append(f"no registry value {v['root']}\\{v['key']} {v['name']}")
    else:
        for d in plan["deletes"]:
            if registry_has(d["root"] + "\\" + d["key"], plan["view"]):
                wrong.append(f"registry key left behind: {d['root']}\\{d['key']}")

    for line in wrong:
        print(f"{which} {state}: {line}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
