#!/usr/bin/env python3
"""Reads a medium's SETUP.INI and writes the same install for the two peer installers: an
NSIS script (amd64, Unicode) and a WiX source for wixl, plus plan.json, which says what each
of the three installs should leave behind (for the checks of bench/run.sh).

Usage: peers.py <medium folder> <output folder>

Covered: [Title] (the Add/Remove Programs name), [DefaultFolder] with (Prg), [Readme],
[MakeFolder], [CopyFile] and [CopyFolder] below (App) (a tree's files as they are: NSIS
installs it with File /r and removes it with RMDir /r, as a publisher writes it), [ShortCut]
with (Dsk), (Sta), (Sup) and (Sen),
[Registry] with (Cuser), (Local), (Class) and (Users) and (Int)/(Str) data, and
[DeleteRegistry]. Each peer installs into its own folder beside ours (the folder name with
" NSIS" or " MSI" appended) and registers under its own name, so that the three installs
never meet.
"""
import hashlib
import json
import os
import subprocess
import sys
import uuid

UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
ROOTS = {"(Cuser)": "HKCU", "(Local)": "HKLM", "(Class)": "HKCR", "(Users)": "HKU"}
PLACES = {"(Dsk)": "desktop", "(Sta)": "programs", "(Sup)": "startup", "(Sen)": "sendto"}
NSIS_PLACES = {"desktop": "$DESKTOP", "programs": "$SMPROGRAMS", "startup": "$SMSTARTUP", "sendto": "$SENDTO"}
MSI_PLACES = {"desktop": "DesktopFolder", "programs": "ProgramMenuFolder", "startup": "StartupFolder",
              "sendto": "SendToFolder"}


def decode(data):
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    return data.decode("cp932", errors="replace")


def read_profile(path):
    """Sections and keys without regard to case; values without blanks and quotes."""
    sections = {}
    current = None
    with open(path, "rb") as f:
        text = decode(f.read())
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and "]" in line:
            current = sections.setdefault(line[1:line.index("]")].strip().lower(), {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
                value = value[1:-1]
            current.setdefault(key.strip().lower(), value)
    return sections


def numbered(section, key):
    """The values of key1, key2, … in numeric order, gaps skipped, without an upper bound."""
    numbers = sorted(int(k[len(key):]) for k in section
                     if k.startswith(key.lower()) and k[len(key):].isdigit() and not k[len(key):].startswith("0"))
    for n in numbers:
        value = section.get(f"{key}{n}".lower(), "")
        if value:
            yield n, value


def below_app(path):
    """The part of an (App) path below the target folder, or None for any other path."""
    if not path.startswith("(App)"):
        return None
    return path[5:].strip("\\")


def expand(packed, out_dir):
    """Expands an LZ-compressed file of the medium with Debian's msexpand."""
    with open(packed, "rb") as f:
        header = f.read(14)
    name = os.path.basename(packed)
    expanded = (name[:-1] + chr(header[9])).upper() if len(header) == 14 and header[9] else name
    folder = os.path.join(out_dir, "expanded")
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, expanded)
    with open(packed, "rb") as src, open(target, "wb") as dst:
        subprocess.run(["msexpand"], stdin=src, stdout=dst, check=True)
    return target, expanded


def plan_for(medium, out_dir):
    ini = read_profile(os.path.join(medium, "SETUP.INI"))
    title = ini.get("title", {})
    setup_title = title.get("setup", "Tollik")
    unsetup_title = title.get("unsetup", setup_title)
    key_name = title.get("unsetupkey", unsetup_title)
    folder = ini.get("defaultfolder", {}).get("folder", "(Prg)\\")
    if not folder.startswith("(Prg)"):
        raise SystemExit(f"peers.py: the default folder must lie below (Prg): {folder}")
    folder_name = folder[5:].strip("\\")
    readme = ini.get("readme", {}).get("file", "").lstrip("\\")

    folders = [rel for _, v in numbered(ini.get("makefolder", {}), "folder") if (rel := below_app(v))]
    files = []
    for _, value in numbered(ini.get("copyfile", {}), "file"):
        destination, _, option = value.partition(",")
        rel = below_app(destination)
        name = destination.replace("\\", "/").split("/")[-1]
        source = os.path.join(medium, name)
        if rel is None or not os.path.isfile(source):
            continue  # setup skips a missing source too
        if rel.endswith("_"):
            # A compressed file: the peers install the expanded file, under the name that
            # setup gives it (the replaced last character from the header, upper case).
            source, expanded = expand(source, out_dir)
            rel = rel[: -len(name)] + expanded
        files.append({"rel": rel, "source": os.path.abspath(source), "bytes": os.path.getsize(source),
                      "option": ("," + option[:2]).upper() if option else ""})
    trees = []
    for _, value in numbered(ini.get("copyfolder", {}), "folder"):
        destination, _, option = value.partition(",")
        rel = below_app(destination)
        source = os.path.join(medium, *rel.split("\\")) if rel else ""
        if not rel or not os.path.isdir(source):
            continue  # setup reports it as failed and installs nothing of it
        option = ("," + option[:2]).upper() if option else ""
        trees.append({"rel": rel, "source": os.path.abspath(source), "option": option})
        for folder, _, names in os.walk(source):
            for name in sorted(names):
                if name.endswith("_"):
                    raise SystemExit(f"peers.py: a compressed file in a [CopyFolder] tree: {name}")
                path = os.path.join(folder, name)
                files.append({"rel": rel + "\\" + os.path.relpath(path, source).replace(os.sep, "\\"),
                              "source": os.path.abspath(path), "bytes": os.path.getsize(path), "option": option,
                              "tree": rel})
    shortcuts = []
    shortcut_section = ini.get("shortcut", {})
    for n, make in numbered(shortcut_section, "make"):
        name = shortcut_section.get(f"name{n}", "Default")
        target = below_app(make)
        place = PLACES.get(name[:5])
        if target is None or place is None:
            continue
        shortcuts.append({"place": place, "name": name[5:].strip("\\"), "target": target})
    values = []
    registry = ini.get("registry", {})
    for n, key in numbered(registry, "key"):
        name = registry.get(f"name{n}", "")
        if not name:
            continue
        root = ROOTS.get(key[:7], "HKCU")
        path = key[7:] if key[:7] in ROOTS else key
        data = registry.get(f"value{n}", "")
        kind = "string"
        if data.startswith("(Int)"):
            kind, data = "integer", data[5:] or "0"
        elif data.startswith("(Str)"):
            data = data[5:]
        values.append({"root": root, "key": path.strip("\\"), "name": name, "type": kind, "data": data})
    deletes = []
    for _, key in numbered(ini.get("deleteregistry", {}), "key"):
        root = ROOTS.get(key[:7], "HKCU")
        deletes.append({"root": root, "key": (key[7:] if key[:7] in ROOTS else key).strip("\\")})

    # The registry view of setup's install ([Product] Platform): the peers write their
    # values and their entries in the same one.
    view = "64" if ini.get("product", {}).get("platform", "").lower() == "x64" else "32"

    def install(suffix):
        return {
            "folder": "C:\\Program Files\\" + folder_name + suffix,
            "arp_key": UNINSTALL + key_name + suffix,
            "arp_view": view,
            "links": [s["name"] + ".lnk" for s in shortcuts],
        }

    return {
        "title": setup_title,
        "key_name": key_name,
        "readme": os.path.abspath(os.path.join(medium, readme)) if readme else "",
        # The program that the window's run opens at its end (the silent runs open nothing).
        "execute": ini.get("executefile", {}).get("file", "").split("\\")[-1],
        "folders": folders,
        "files": files,
        "trees": trees,
        "payload_bytes": sum(f["bytes"] for f in files),
        "shortcuts": shortcuts,
        "values": values,
        "deletes": deletes,
        "view": view,
        "ours": install(""),
        "nsis": install(" NSIS"),
        "msi": install(" MSI"),
    }


def nsis_script(plan, out_dir):
    """An NSIS script for makensis: the same pages (read-me, folder, progress) and work."""
    esc = lambda s: s.replace("$", "$$").replace('"', '$\\"')  # a literal inside quotes
    q = lambda s: '"' + esc(s) + '"'
    where = plan["nsis"]
    lines = [
        "Unicode true",
        "Target amd64-unicode",
        # The files are stored as they are, as on our medium.
        "SetCompress off",
        "RequestExecutionLevel admin",
        f"Name {q(plan['title'])}",
        f"OutFile {q(os.path.join(out_dir, 'setup-nsis.exe'))}",
        f"InstallDir {q(where['folder'])}",
    ]
    if plan["readme"]:
        # The read-me page: makensis takes a text file in UTF-8 with its byte-order mark.
        with open(plan["readme"], "rb") as f:
            text = decode(f.read()).replace("\r\n", "\n")
        readme = os.path.join(out_dir, "readme.txt")
        with open(readme, "w", encoding="utf-8-sig", newline="\r\n") as f:
            f.write(text)
        lines += [f"LicenseData {q(readme)}", "Page license"]
    lines += ["Page directory", "Page instfiles", "UninstPage instfiles", "", "Section"]
    lines.append(f"  SetRegView {plan['view']}")
    lines.append("  SetOutPath $INSTDIR")
    for rel in plan["folders"]:
        lines.append(f'  CreateDirectory "$INSTDIR\\{esc(rel)}"')
    for f in plan["files"]:
        if "tree" not in f:
            lines.append(f'  File "/oname={esc(f["rel"])}" {q(f["source"])}')
    for t in plan["trees"]:
        lines.append(f'  SetOutPath "$INSTDIR\\{esc(t["rel"])}"')
        lines.append(f'  File /r {q(t["source"] + os.sep + "*")}')
    if plan["trees"]:
        lines.append("  SetOutPath $INSTDIR")
    links = []
    for s in plan["shortcuts"]:
        link = NSIS_PLACES[s["place"]] + "\\" + esc(s["name"]) + ".lnk"
        links.append((s, link))
        if "\\" in s["name"]:
            lines.append(f'  CreateDirectory "{link.rsplit(chr(92), 1)[0]}"')
        lines.append(f'  CreateShortcut "{link}" "$INSTDIR\\{esc(s["target"])}"')
    for v in plan["values"]:
        op = "WriteRegDWORD" if v["type"] == "integer" else "WriteRegStr"
        lines.append(f"  {op} {v['root']} {q(v['key'])} {q(v['name'])} {q(v['data'])}")
    arp = q(where["arp_key"])
    lines += [
        '  WriteUninstaller "$INSTDIR\\uninst.exe"',
        f"  WriteRegStr HKLM {arp} DisplayName {q(plan['key_name'])}",
        f"  WriteRegStr HKLM {arp} UninstallString '\"$INSTDIR\\uninst.exe\"'",
        f"  WriteRegStr HKLM {arp} QuietUninstallString '\"$INSTDIR\\uninst.exe\" /S'",
        "SectionEnd",
        "",
        "Section Uninstall",
        f"  SetRegView {plan['view']}",
    ]
    for t in plan["trees"]:
        if t["option"] == ",/L":
            continue
        if t["option"] == ",/C":
            lines.append(f'  MessageBox MB_YESNO|MB_ICONQUESTION "$INSTDIR\\{esc(t["rel"])}$\\r$\\rDelete this folder?" /SD IDNO IDNO +2')
        lines.append(f'  RMDir /r "$INSTDIR\\{esc(t["rel"])}"')
    for f in plan["files"]:
        path = f'$INSTDIR\\{esc(f["rel"])}'
        if "tree" in f:
            continue
        if f["option"] == ",/L":
            continue  # left in place, as setup leaves it
        if f["option"] == ",/C":
            # Asked first, as setup asks; a silent uninstall keeps it, as setup's does.
            lines.append(f'  MessageBox MB_YESNO|MB_ICONQUESTION "{path}$\\r$\\rDelete this file?" /SD IDNO IDNO +2')
        lines.append(f'  Delete "{path}"')
    for s, link in links:
        lines.append(f'  Delete "{link}"')
        if s["place"] == "programs" and "\\" in s["name"]:
            lines.append(f'  RMDir "{link.rsplit(chr(92), 1)[0]}"')
    for d in plan["deletes"]:
        lines.append(f"  DeleteRegKey {d['root']} {q(d['key'])}")
    lines.append(f"  DeleteRegKey HKLM {arp}")
    lines.append('  Delete "$INSTDIR\\uninst.exe"')
    for rel in reversed(plan["folders"]):
        lines.append(f'  RMDir "$INSTDIR\\{esc(rel)}"')
    lines += ['  RMDir "$INSTDIR"', "SectionEnd", ""]
    return "\n".join(lines)


def msi_source(plan, out_dir):
    """A WiX source for wixl: a 64-bit, per-machine package doing the same work."""
    from xml.sax.saxutils import quoteattr as a

    where = plan["msi"]
    where["links"] = []
    # The components are of setup's platform, so that their registry values land in the
    # same view as setup's; the files go to the folders named below either way.
    win64 = "yes" if plan["view"] == "64" else "no"
    # Stable codes for the same medium, so that a rebuilt package replaces the old one.
    seed = hashlib.sha1(json.dumps(plan, sort_keys=True).encode()).hexdigest()
    code = lambda tag: str(uuid.uuid5(uuid.NAMESPACE_URL, seed + tag)).upper()
    folder_name = where["folder"].rsplit("\\", 1)[1]
    components = []
    out = []

    def directory_tree(paths, top_id):
        """Nested Directory elements for the sub-folders; returns the id of each path."""
        ids = {"": top_id}
        tree = {}
        for p in sorted(set(paths)):
            parts = p.split("\\")
            for i in range(1, len(parts) + 1):
                sub = "\\".join(parts[:i])
                if sub not in ids:
                    ids[sub] = f"d{len(ids)}"
                    tree.setdefault("\\".join(parts[:i - 1]), []).append(sub)
        return ids, tree

    sub_folders = list(plan["folders"]) + [f["rel"].rsplit("\\", 1)[0] for f in plan["files"] if "\\" in f["rel"]]
    ids, tree = directory_tree(sub_folders, "INSTALLDIR")

    def emit(parent, indent):
        for sub in tree.get(parent, []):
            out.append(f"{indent}<Directory Id={a(ids[sub])} Name={a(sub.rsplit(chr(92), 1)[-1])}>")
            emit(sub, indent + "  ")
            out.append(f"{indent}</Directory>")

    # wixl 0.101 loses texts outside ASCII (or crashes on them): such a name becomes the
    # product's key name, such a value a plain ASCII text.
    ascii_or = lambda text, fallback: text if text.isascii() else (fallback if fallback.isascii() else "Product")
    # Components: one per file (its key path), one per made folder, one for the rest.
    per_dir = {}
    for i, f in enumerate(plan["files"], 1):
        d = f["rel"].rsplit("\\", 1)[0] if "\\" in f["rel"] else ""
        name = f["rel"].rsplit("\\", 1)[-1]
        per_dir.setdefault(d, []).append(
            f'<Component Id="c{i}" Guid={a(code("file" + f["rel"]))} Win64={a(win64)}>'
            f'<File Id="f{i}" Name={a(name)} Source={a(os.path.relpath(f["source"], out_dir))} KeyPath="yes"/></Component>')
        components.append(f"c{i}")
    for i, rel in enumerate(plan["folders"], 1):
        per_dir.setdefault(rel, []).append(
            f'<Component Id="m{i}" Guid={a(code("folder" + rel))} Win64={a(win64)}><CreateFolder/></Component>')
        components.append(f"m{i}")
    # The key path of the components that hold no file.
    marker = "Software\\" + plan["key_name"] + " MSI"
    keypath = lambda n: (f'  <RegistryValue Root="HKLM" Key={a(marker)} Name={a(n)} Type="integer" Value="1" '
                         'KeyPath="yes"/>')
    rest = [f'<Component Id="rest" Guid={a(code("rest"))} Win64={a(win64)}>', "  <CreateFolder/>", keypath("Installed")]
    for v in plan["values"]:
        rest.append(f'  <RegistryValue Root={a(v["root"])} Key={a(v["key"])} Name={a(v["name"])} '
                    f'Type={a(v["type"])} Value={a(ascii_or(v["data"], "non-ASCII text"))}/>')
    rest.append("</Component>")
    per_dir.setdefault("", []).extend(rest)
    components.append("rest")
    # A shortcut in a group gets a component in that group, which removes the group on uninstall.
    groups = {}
    links = []
    for i, s in enumerate(plan["shortcuts"], 1):
        place = MSI_PLACES[s["place"]]
        group, _, name = s["name"].rpartition("\\")
        group = ascii_or(group, plan["key_name"]) if group else ""
        name = ascii_or(name, plan["key_name"])
        where["links"].append((group + "\\" if group else "") + name + ".lnk")
        directory = groups.setdefault((place, group), f"g{len(groups) + 1}") if group else place
        links.append(f'    <DirectoryRef Id={a(directory)}>')
        links.append(f'      <Component Id="s{i}" Guid={a(code("link" + s["place"] + s["name"]))} Win64={a(win64)}>')
        links.append("      " + keypath(f"Link{i}"))
        links.append(f'        <Shortcut Id="l{i}" Name={a(name + ".lnk")} Target={a("[INSTALLDIR]" + s["target"])}/>')
        if group:
            links.append(f'        <RemoveFolder Id="r{i}" On="uninstall"/>')
        links += ['      </Component>', '    </DirectoryRef>']
        components.append(f"s{i}")

    out += [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        f'  <Product Id={a(code("product"))} Name={a(plan["key_name"] + " MSI")} Language="1041" Codepage="932" '
        f'Version="1.0.0" Manufacturer="Bench" UpgradeCode={a(code("upgrade"))}>',
        '    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"/>',
        '    <Media Id="1" Cabinet="data.cab" EmbedCab="yes"/>',
        '    <Directory Id="TARGETDIR" Name="SourceDir">',
        '      <Directory Id="ProgramFiles64Folder">',
        f'        <Directory Id="INSTALLDIR" Name={a(folder_name)}>',
    ]
    emit("", "          ")
    out += ['        </Directory>', '      </Directory>']
    used_places = {MSI_PLACES[s["place"]] for s in plan["shortcuts"]}
    for place in sorted(used_places):
        inner = [(g, gid) for (p, g), gid in groups.items() if p == place]
        if not inner:
            out.append(f'      <Directory Id={a(place)}/>')
            continue
        out.append(f'      <Directory Id={a(place)}>')
        for g, gid in inner:
            out.append(f'        <Directory Id={a(gid)} Name={a(g)}/>')
        out.append('      </Directory>')
    out.append('    </Directory>')
    for d, comps in per_dir.items():
        ref = ids[d] if d in ids else "INSTALLDIR"
        out.append(f'    <DirectoryRef Id={a(ref)}>')
        out += ["      " + c for c in comps]
        out.append('    </DirectoryRef>')
    out += links
    out.append('    <Feature Id="Main" Level="1">')
    out += [f'      <ComponentRef Id="{c}"/>' for c in components]
    out += ['    </Feature>', '  </Product>', '</Wix>', '']
    return "\n".join(out), code("product")


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: peers.py <medium folder> <output folder>")
    medium, out_dir = (os.path.abspath(p) for p in sys.argv[1:])
    os.makedirs(out_dir, exist_ok=True)
    plan = plan_for(medium, out_dir)
    with open(os.path.join(out_dir, "installer.nsi"), "w", encoding="utf-8-sig") as f:
        f.write(nsis_script(plan, out_dir))
    wxs, product_code = msi_source(plan, out_dir)
    with open(os.path.join(out_dir, "product.wxs"), "w", encoding="utf-8") as f:
        f.write(wxs)
    plan["msi"]["product_code"] = "{" + product_code + "}"
    plan["msi"]["arp_key"] = UNINSTALL + plan["msi"]["product_code"]
    plan["msi"]["arp_view"] = "64"  # msiexec registers a 64-bit package in the 64-bit view
    with open(os.path.join(out_dir, "plan.json"), "w", encoding="utf-8") as f:
        json.dump(plan, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
