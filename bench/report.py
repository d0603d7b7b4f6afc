#!/usr/bin/env python3
"""Turns the values that bench/run.sh recorded into the benchmark's Markdown table, with
the median and the spread of each figure and a pass or fail for each target (judged on
the medians), and a gnuplot script for its chart.

Usage: report.py <results.txt> <report.md> <chart folder>
       report.py --readme <README.md> <report.md>   (puts the table into the README,
                                                      between its two bench markers)
A key recorded more than once (the measured rounds) counts by its median; the spread is
the lowest and the highest value. Keys of the warm-up rounds ("warmup.…") are not read.
Exits with 3 when the window's install run on the medium of 99 files takes more than 5 %
longer than its fixed pauses plus a plain copy of the same files (medians).
"""
import os
import statistics
import sys

BEGIN, END = "<!-- bench:begin -->", "<!-- bench:end -->"
PAYLOADS = (("sample", "sample medium"), ("big", "99 files, 200 MB"), ("tree", "10,000 files, 1 GB"))
SHORT = {"sample": "sample medium", "big": "200 MB medium", "tree": "10,000 files"}
LARGE = ("big", "tree")
# The medium whose install is held to the plain copy: thousands of files, where the
# per-file work shows. On the others the links, the record and the script's reading
# (some 80 ms) weigh against a copy of a few files; their measure is the faster peer.
COPY_TARGETS = ("tree",)
COPY_FACTOR = 1.15
STEPS = (("collect", "reading the script and listing the trees"), ("target", "the target folder and the old record"),
         ("folders", "making folders"), ("files", "copying and expanding files"), ("shortcuts", "shortcuts"),
         ("registry", "registry values"), ("uninstaller", "the uninstaller"), ("record", "record and entry"),
         ("end", "report and completion"),
         ("open", "opening the program that the script names, which no peer does (outside the work time)"))


def load(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                values.setdefault(key, []).append(value)
    return values


class Results:
    def __init__(self, values):
        self.values = values

    def nums(self, key):
        out = []
        for v in self.values.get(key, ()):
            try:
                out.append(float(v))
            except ValueError:
                pass
        return out

    def num(self, key):
        found = self.nums(key)
        return statistics.median(found) if found else None

    def spread(self, key):
        """The lowest and the highest value, or None for fewer than two."""
        found = self.nums(key)
        return (min(found), max(found)) if len(found) > 1 else None

    def ratio(self, top, bottom):
        """The ratio of two keys measured in the same rounds: the median of the ratios of
        each round, with their lowest and highest."""
        pairs = [a / b for a, b in zip(self.nums(top), self.nums(bottom)) if b]
        if not pairs:
            return None, None
        return statistics.median(pairs), ((min(pairs), max(pairs)) if len(pairs) > 1 else None)

    def all_ok(self, key):
        """True when every run's check passed, None when nothing was checked."""
        found = self.values.get(key)
        return None if not found else all(v == "1" for v in found)


def ranged(text, lowest, highest):
    """A median's text with its spread in the same unit (none when every run gave the
    figure as shown)."""
    return text if lowest == highest else f"{text} ({lowest}–{highest})"


def seconds(v):
    if v is None:
        return "n/a"
    return f"{v * 1000:.0f} ms" if v < 1 else f"{v:.2f} s"


def size(v):
    if v is None:
        return "n/a"
    return f"{v / 1024:,.0f} KiB" if v < 10 * 1024 * 1024 else f"{v / 1024 / 1024:,.1f} MiB"


def megabytes(kb):
    return "n/a" if kb is None else f"{kb / 1024:.1f} MiB"


def timed(r, key):
    """A time's median with the spread of the runs, in the unit of the median."""
    v, s = r.num(key), r.spread(key)
    if v is None or s is None:
        return seconds(v)
    if v < 1:
        return ranged(seconds(v), f"{s[0] * 1000:.0f}", f"{s[1] * 1000:.0f}")
    return ranged(seconds(v), f"{s[0]:.2f}", f"{s[1]:.2f}")


def memory(r, key):
    v, s = r.num(key), r.spread(key)
    if v is None or s is None:
        return megabytes(v)
    return ranged(megabytes(v), f"{s[0] / 1024:.1f}", f"{s[1] / 1024:.1f}")


def times(value, spread, what, digits=2):
    if value is None:
        return "n/a"
    text = f"{value:.{digits}f} × {what}"
    return ranged(text, f"{spread[0]:.{digits}f}", f"{spread[1]:.{digits}f}") if spread else text


def exact_size(v):
    """A size to the byte when it is small (an overhead of a few hundred bytes)."""
    if v is None:
        return "n/a"
    return f"{v:,.0f} B" if abs(v) < 10 * 1024 else size(v)


def verdict(ours, peers, missing="n/a"):
    """pass when ours is no larger than the smallest of the peers."""
    peers = [p for p in peers if p is not None]
    if ours is None or not peers:
        return missing
    return "pass" if ours <= min(peers) else "FAIL"


def checked(r, *keys):
    """A mark for a cell whose runs did not do all of their work."""
    oks = [r.all_ok(k) for k in keys]
    return "" if all(ok in (True, None) for ok in oks) else " (incomplete!)"


def payloads(r):
    out = []
    for p, label in PAYLOADS:
        if r.num(f"{p}.payload_bytes") is None:
            continue
        files, total = r.num(f"{p}.files"), r.num(f"{p}.total_bytes")
        if files is not None and total is not None:  # a tree made smaller for a short run
            label = f"{files:,.0f} files, {total / 1e9:g} GB" if total >= 1e9 else f"{files:,.0f} files, {total / 1e6:g} MB"
        out.append((p, label))
    return out


def singles(r):
    """The payloads that were measured as one executable too."""
    return [(p, label) for p, label in payloads(r) if r.num(f"{p}.size.single") is not None]


def single_rows(r, add):
    """The rows of the medium made one executable. Each is judged as the folder medium's row
    of the same measure is, against the peers (NSIS is one executable too), and shows the
    same medium as a folder beside it: the single file does all that the folder medium does
    and more (its index, its digests), so its cost is shown there, not judged."""
    quiet = r.num("unattended") == 1
    for p, label in singles(r):
        one, folder = r.num(f"{p}.size.single"), r.num(f"{p}.size.ours")
        extra = one - folder if folder is not None else None
        add("one file: its size (beyond the folder medium's files)", label,
            f"{size(one)} (+{exact_size(extra)}, {extra / folder * 100:.2f} %)" if extra is not None else size(one),
            "", "", "", "", f"info (the folder medium: {size(folder)})", "info")
    for p, label in singles(r):
        ratio, spread = r.ratio(f"{p}.ready_single.ready_s", f"{p}.ready_ours.ready_s")
        judged = p == "sample"  # as the folder medium's row
        add("one file: start to the first ready window", label,
            timed(r, f"{p}.ready_single.ready_s") + (f"; {times(ratio, spread, 'folder')}" if ratio else ""),
            "", timed(r, f"{p}.ready_nsis.ready_s"), "no UI", "",
            ("≤ NSIS; " if judged else "") + f"folder medium: {timed(r, f'{p}.ready_ours.ready_s')}",
            verdict(r.num(f"{p}.ready_single.ready_s"), [r.num(f"{p}.ready_nsis.ready_s")]) if judged else "info")
    if not quiet:
        return
    for p, label in singles(r):
        ratio, spread = r.ratio(f"{p}.single.wall_s", f"{p}.quiet.wall_s")
        add("one file: /S install", label, "",
            timed(r, f"{p}.single.wall_s") + checked(r, f"{p}.single.install_ok") +
            (f"; {times(ratio, spread, 'folder')}" if ratio else ""),
            timed(r, f"{p}.nsis.wall_s"), timed(r, f"{p}.msi.wall_s"), "",
            f"≤ faster peer; folder medium /S: {timed(r, f'{p}.quiet.wall_s')}",
            "/S " + verdict(r.num(f"{p}.single.wall_s"), [r.num(f"{p}.nsis.wall_s"), r.num(f"{p}.msi.wall_s")]))
    for p, label in singles(r):
        add("one file: /S uninstall of its install", label, "",
            timed(r, f"{p}.single_un.wall_s") + checked(r, f"{p}.single.uninstall_ok"), "", "", "",
            f"info (the folder medium's: {timed(r, f'{p}.quiet_un.wall_s')})", "info")
    for p, label in singles(r):
        add("one file: peak memory, /S install", label, "", memory(r, f"{p}.single.peak_kb"), "", "", "",
            f"≤ both peers; folder medium /S: {memory(r, f'{p}.quiet.peak_kb')}",
            "/S " + verdict(r.num(f"{p}.single.peak_kb"), [r.num(f"{p}.nsis.peak_kb"), r.num(f"{p}.msi.peak_kb")]))


def short_label(r, p):
    """The payload's name under a chart's bars: short, so that the names do not meet."""
    files = r.num(f"{p}.files")
    return f"{files:,.0f} files" if p == "tree" and files is not None else SHORT[p]


def profile(r, p):
    """Where the window's run spent its time on a payload (its steps, without the pauses)."""
    parts = [(r.num(f"{p}.ours.step_{key}_s"), text) for key, text in STEPS]
    parts = [(v, text) for v, text in parts if v is not None and v >= 0.0005]
    if not parts:
        return "no profile recorded"
    copy = r.num(f"{p}.copy.copy_s")
    text = ", ".join(f"{text} {seconds(v)}" for v, text in sorted(parts, reverse=True))
    return text + (f" (a plain copy of the same files: {seconds(copy)})" if copy is not None else "")


def misses(r):
    """The targets missed, each with where the time goes."""
    out = []
    quiet = r.num("unattended") == 1
    noop = r.num("noop.wall_s")
    for p, label in payloads(r):
        work, copy = r.num(f"{p}.ours.work_s"), r.num(f"{p}.copy.copy_s")
        q = r.num(f"{p}.quiet.wall_s") if quiet else None
        peers = [v for v in (r.num(f"{p}.nsis.wall_s"), r.num(f"{p}.msi.wall_s")) if v is not None]
        if p in COPY_TARGETS and work is not None and copy and work > COPY_FACTOR * copy:
            out.append(f"{label}: the window's run works {seconds(work)}, {work / copy:.2f} × a plain copy "
                       f"({seconds(copy)}); its steps: {profile(r, p)}.")
        if p in COPY_TARGETS and q is not None and noop is not None and copy is not None and q > noop + COPY_FACTOR * copy:
            out.append(f"{label}: setup /S takes {seconds(q)} against {seconds(noop + COPY_FACTOR * copy)} "
                       f"(a program's start {seconds(noop)} + {COPY_FACTOR} × the copy); the window's run's "
                       f"steps: {profile(r, p)}.")
        for who, v in (("the window's run", work), ("setup /S", q)):
            if v is not None and peers and v > min(peers):
                out.append(f"{label}: {who} installs in {seconds(v)}, the faster peer in {seconds(min(peers))}; "
                           f"the window's run's steps: {profile(r, p)}" +
                           (f"; the start of a program alone takes {seconds(noop)} here" if who == "setup /S" and noop
                            else "") + ".")
        un_peers = [v for v in (r.num(f"{p}.nsis_un.wall_s"), r.num(f"{p}.msi_un.wall_s")) if v is not None]
        for who, v in (("the window's uninstall", r.num(f"{p}.ours_un.uninstall_s")),
                       ("the unattended uninstall", r.num(f"{p}.quiet_un.wall_s") if quiet else None)):
            if v is not None and un_peers and v > min(un_peers):
                out.append(f"{label}: {who} takes {seconds(v)}, the faster peer {seconds(min(un_peers))}.")
    for p, label in singles(r):
        one, nsis = r.num(f"{p}.ready_single.ready_s"), r.num(f"{p}.ready_nsis.ready_s")
        if p == "sample" and one is not None and nsis is not None and one > nsis:
            out.append(f"{label}: the single file's first ready window comes after {seconds(one)}, NSIS's after "
                       f"{seconds(nsis)}; what it does beyond the folder medium is below.")
        one = r.num(f"{p}.single.wall_s") if quiet else None
        peers = [v for v in (r.num(f"{p}.nsis.wall_s"), r.num(f"{p}.msi.wall_s")) if v is not None]
        if one is not None and peers and one > min(peers):
            out.append(f"{label}: setup /S from the single file installs in {seconds(one)}, the faster peer in "
                       f"{seconds(min(peers))}.")
    cover, face = r.num("window_cost.cover_kb"), r.num("window_cost.second_face_kb")
    for p, label in payloads(r):
        ours, nsis = r.num(f"{p}.ready_ours.peak_kb"), r.num(f"{p}.ready_nsis.peak_kb")
        if ours is None or nsis is None or ours <= nsis or cover is None or face is None:
            continue
        readme = r.num(f"{p}.readme") != 0 if r.num(f"{p}.readme") is not None else p == "sample"
        shown = cover + (face if readme else 0)
        out.append(f"{label}: setup holds {megabytes(ours)} at its first ready window, NSIS {megabytes(nsis)}. "
                   f"In a program of our own that does only that, a window that covers the screen, as the background "
                   f"window does, takes {megabytes(cover)} more than one of the main window's size (Wine keeps an "
                   f"image of each window in the program's memory)" +
                   (f", and text in the read-me's second typeface {megabytes(face)}" if readme else "") +
                   f": what the window shows takes {megabytes(shown)} by itself, against a difference of "
                   f"{megabytes(ours - nsis)}.")
    ours, nsis = r.num("sample.ready_ours.ready_s"), r.num("sample.ready_nsis.ready_s")
    if ours is not None and nsis is not None and ours > nsis:
        out.append(f"sample medium: setup's first ready window comes after {seconds(ours)}, NSIS's after "
                   f"{seconds(nsis)}; a program's start alone takes {seconds(noop)} here.")
    return out


def single_costs(r):
    """What the single file does beyond the folder medium, beside the two figures."""
    out = []
    quiet = r.num("unattended") == 1
    for p, label in singles(r):
        one, folder = r.num(f"{p}.ready_single.ready_s"), r.num(f"{p}.ready_ours.ready_s")
        if one is not None and folder is not None:
            index = r.num(f"{p}.size.single") - (r.num(f"{p}.size.ours") or 0)
            readme = r.num(f"{p}.readme") != 0
            before = (f"before it the single file reads its trailer and its index ({exact_size(index)} with the "
                      "trailer), checks the index's digest, reads the script" + (" and the read-me" if readme else "") +
                      " and writes " + ("them" if readme else "it") + " into a folder made for the run")
            if not readme:
                before += "; this medium has no read-me, so its first ready window is the start window"
            out.append(f"{label}: the single file's first ready window comes after {seconds(one)}, the folder "
                       f"medium's after {seconds(folder)}; {before}.")
        one, folder = r.num(f"{p}.single.wall_s") if quiet else None, r.num(f"{p}.quiet.wall_s") if quiet else None
        if one is not None and folder is not None:
            payload = r.num(f"{p}.payload_bytes")
            out.append(f"{label}: setup /S from the single file installs in {seconds(one)}, from the folder medium "
                       f"in {seconds(folder)}; before anything is installed the single file reads every file of the "
                       f"medium and checks it against its digest ({size(payload)} of files), then reads each again "
                       "as it copies it, all from one open file, where the folder medium's run opens each file and "
                       "reads it once.")
    return out


def differences(r):
    """How far the measured runs of each kind of figure lay apart: the largest difference
    between the highest and the lowest run, against the median, on each kind of payload."""
    groups = {}
    for key in r.values:
        if key.startswith("warmup.") or not key.endswith(("wall_s", "work_s", "copy_s", "uninstall_s", "ready_s",
                                                           "peak_kb")):
            continue
        payload = key.split(".", 1)[0]
        if payload not in dict(PAYLOADS):
            continue
        spread, v = r.spread(key), r.num(key)
        if not spread or not v:
            continue
        kind = "memory" if key.endswith("peak_kb") else "start to the first window" if key.endswith("ready_s") \
            else "time"
        where = "the sample medium" if payload == "sample" else "the large media"
        name = f"{kind}, {where}" if kind != "memory" else kind
        rel = (spread[1] - spread[0]) / v
        if rel > groups.get(name, (0, ""))[0]:
            groups[name] = (rel, key)
    return groups


def cache_note(r):
    """A line when the inputs of a measured run were not all in the system's cache."""
    lows = [(min(r.nums(k)), k) for k in r.values if k.endswith(".cached_pct") and not k.startswith("warmup.")
            and r.nums(k)]
    low = min(lows, default=None)
    if low is None or low[0] >= 99:
        return ""
    return (f"\nThe inputs of some runs were not all in the system's cache (as little as {low[0]:.0f} % for "
            f"{low[1].rsplit('.', 1)[0]}): this machine had too little free memory to hold them, so those runs "
            "read from the disk and are not comparable with the others.\n")


def table(r):
    quiet = r.num("unattended") == 1
    na = "not available"
    rows = []
    add = lambda *cells: rows.append("| " + " | ".join(cells) + " |")

    shipped, stub = r.num("size.setup_shipped"), r.num("size.nsis_stub")
    add("program: setup.exe (release build) / NSIS amd64 stub", "—", size(shipped), "",
        size(stub), "", "", "≤ 320 KiB", "pass" if shipped is not None and shipped <= 320 * 1024 else "FAIL")
    for p, label in payloads(r):
        payload = r.num(f"{p}.payload_bytes")

        def dist(total):
            if total is None or payload is None:
                return "n/a"
            extra = total - payload
            return f"{size(total)} ({'+' if extra >= 0 else '−'}{size(abs(extra))})"

        add("distribution size (beyond the installed files)", label, dist(r.num(f"{p}.size.ours")), "",
            dist(r.num(f"{p}.size.nsis")), dist(r.num(f"{p}.size.msi")), size(payload), "", "info")
    for p, label in payloads(r):
        ours, nsis = r.num(f"{p}.ready_ours.ready_s"), r.num(f"{p}.ready_nsis.ready_s")
        add("start to the first ready window", label, timed(r, f"{p}.ready_ours.ready_s"), "",
            timed(r, f"{p}.ready_nsis.ready_s"), "no UI", "",
            "≤ NSIS" if p == "sample" else "", verdict(ours, [nsis]) if p == "sample" else "info")
    noop = r.num("noop.wall_s")
    add("start of a program that exits at once", "—", "", timed(r, "noop.wall_s"), "", "", "", "", "info")
    for p, label in payloads(r):
        work, copy = r.num(f"{p}.ours.work_s"), r.num(f"{p}.copy.copy_s")
        q = r.num(f"{p}.quiet.wall_s") if quiet else None
        limit = noop + COPY_FACTOR * copy if noop is not None and copy is not None else None
        ratio, spread = r.ratio(f"{p}.ours.work_s", f"{p}.copy.copy_s")
        large = p in COPY_TARGETS
        add("install against a plain copy", label, times(ratio, spread, "copy") if p in LARGE and ratio else "",
            (f"{timed(r, f'{p}.quiet.wall_s')}, limit {seconds(limit)}" if q is not None and limit is not None
             else "n/a") if quiet else "",
            "", "", timed(r, f"{p}.copy.copy_s"),
            # On the sample the work is links and registry values, which a copy does not do:
            # the faster peer is its measure (install work time).
            f"run ≤ {COPY_FACTOR} × copy; /S ≤ start + {COPY_FACTOR} × copy" if large else "info (few files: the faster peer)",
            ", ".join(x for x in (
                (("pass" if work <= COPY_FACTOR * copy else "FAIL") if large and work is not None and copy else ""),
                ((f"/S {'pass' if q <= limit else 'FAIL'}") if large and q is not None and limit is not None
                 else "")) if x) or "info")
    # setup's own time comes from the bench process (the window's run without its pauses,
    # no process start); the others' from the launcher (process start included).
    timed_rows = (("install work time", "", "ours.work_s", "install_ok", "copy.copy_s"),
                  ("uninstall time", "_un", "ours_un.uninstall_s", "uninstall_ok", None))
    for what, suffix, own, ok, plain in timed_rows:
        for p, label in payloads(r):
            ours = r.num(f"{p}.{own}")
            nsis, msi = r.num(f"{p}.nsis{suffix}.wall_s"), r.num(f"{p}.msi{suffix}.wall_s")
            q = r.num(f"{p}.quiet{suffix}.wall_s") if quiet else None
            add(what, label, timed(r, f"{p}.{own}") + checked(r, f"{p}.ours.{ok}"),
                (timed(r, f"{p}.quiet{suffix}.wall_s") + checked(r, f"{p}.quiet.{ok}")) if quiet else na,
                timed(r, f"{p}.nsis{suffix}.wall_s") + checked(r, f"{p}.nsis.{ok}"),
                timed(r, f"{p}.msi{suffix}.wall_s") + checked(r, f"{p}.msi.{ok}"),
                timed(r, f"{p}.{plain}") if plain else "", "≤ faster peer",
                verdict(ours, [nsis, msi]) + ("" if not quiet else f", /S {verdict(q, [nsis, msi])}"))
        if not suffix:
            for p, label in payloads(r):
                add("install wall time with the window's pauses", label, timed(r, f"{p}.ours.run_s"), "", "",
                    "", "", "", f"info (pauses {seconds(r.num(f'{p}.ours.pauses_s'))})")
    # The installing process of ours is setup.exe itself in the unattended run; the run of
    # the window is measured in the bench's own console program, which counts only when
    # there is no unattended run.
    for what, suffix in (("install", ""), ("uninstall", "_un")):
        for p, label in payloads(r):
            ours = r.num(f"{p}.ours{suffix}.peak_kb")
            nsis, msi = r.num(f"{p}.nsis{suffix}.peak_kb"), r.num(f"{p}.msi{suffix}.peak_kb")
            q = r.num(f"{p}.quiet{suffix}.peak_kb") if quiet else None
            add(f"peak memory, {what}", label,
                memory(r, f"{p}.ours{suffix}.peak_kb") + (" (bench process)" if quiet and ours is not None else ""),
                memory(r, f"{p}.quiet{suffix}.peak_kb") if quiet else na, memory(r, f"{p}.nsis{suffix}.peak_kb"),
                memory(r, f"{p}.msi{suffix}.peak_kb"), "", "≤ both peers",
                f"/S {verdict(q, [nsis, msi])}" if quiet else verdict(ours, [nsis, msi]))
    for p, label in payloads(r):
        ours, nsis = r.num(f"{p}.ready_ours.peak_kb"), r.num(f"{p}.ready_nsis.peak_kb")
        add("peak memory at the first ready window", label, memory(r, f"{p}.ready_ours.peak_kb"), "",
            memory(r, f"{p}.ready_nsis.peak_kb"), "no UI", "", "≤ NSIS", verdict(ours, [nsis]))

    single_rows(r, add)

    head = ("| measure | payload | setup (run of the window, without its pauses) | setup /S | NSIS /S | "
            "MSI /qn | plain copy (payload) | target | result |\n|---|---|---|---|---|---|---|---|---|")
    compress = [("RANDOM.BIN", "8 MB of the 200 MB file (random)"), ("TEXT.TXT", "8 MB of text"),
                ("WHOLE.BIN", "the whole 200 MB file")]
    crow = []
    for key, label in compress:
        n = r.num(f"compress.{key}.bytes")
        cells = []
        for who in ("ours", "ms"):
            t, o = r.num(f"compress.{key}.{who}_s"), r.num(f"compress.{key}.{who}_out")
            cells.append("n/a" if not t or n is None else
                         f"{n / 1024 / 1024 / t:.1f} MB/s, {o / n * 100:.0f} %")
        crow.append(f"| {label} | {cells[0]} | {cells[1] if key != 'WHOLE.BIN' else 'not run (too slow)'} |")
    chead = "| compressor input | setupcompress | mscompress |\n|---|---|---|"
    sample_rounds, large_rounds = r.num("rounds.sample"), r.num("rounds.large")
    text = ("Each figure is the median of the measured runs, the lowest and the highest in brackets "
            f"(the sample medium and the starts: {sample_rounds or 0:.0f} runs; the large media: "
            f"{large_rounds or 0:.0f} runs; each after a warm-up run that is not counted). "
            "A target is judged on the medians.\n\n")
    text += head + "\n" + "\n".join(rows) + "\n"
    text += cache_note(r)
    groups = differences(r)
    if groups:
        text += ("\nHow far the runs lay apart (the highest less the lowest, against the median; the widest "
                 "row of each kind): " +
                 "; ".join(f"{name} {rel * 100:.0f} %" for name, (rel, _) in sorted(groups.items())) + ".\n")
    missed = misses(r)
    if missed:
        text += "\nWhere the time goes, for each target missed (medians; the steps of the window's install run):\n\n"
        text += "".join(f"- {m}\n" for m in missed)
    costs = single_costs(r)
    if costs:
        text += ("\nThe single file against the same medium as a folder (its rows are judged against the peers, "
                 "as the folder medium's are; it does all that the folder medium does, and more):\n\n")
        text += "".join(f"- {c}\n" for c in costs)
    if r.num("compress.RANDOM.BIN.bytes") is not None:
        text += "\n" + chead + "\n" + "\n".join(crow) + "\n"
    return text


def gate(r):
    """The window's run on the medium of 99 files against its pauses plus the plain copy: the
    overhead in percent (medians), or None when not measured."""
    run, pauses, copy = r.num("big.ours.run_s"), r.num("big.ours.pauses_s"), r.num("big.copy.copy_s")
    if None in (run, pauses, copy) or pauses + copy <= 0:
        return None
    return (run - pauses - copy) / (pauses + copy) * 100


def chart(r, folder):
    """A gnuplot script for three panels, install time, uninstall time and peak memory, each
    bar the median with the lowest and highest run as its error bar."""
    os.makedirs(folder, exist_ok=True)
    quiet = r.num("unattended") == 1
    series = [("setup, window's run", "ours.work_s", "ours_un.uninstall_s", "ours.peak_kb", "#1b9e77"),
              ("setup /S", "quiet.wall_s", "quiet_un.wall_s", "quiet.peak_kb", "#66a61e"),
              ("setup /S, one file", "single.wall_s", "single_un.wall_s", "single.peak_kb", "#e6ab02"),
              ("NSIS /S", "nsis.wall_s", "nsis_un.wall_s", "nsis.peak_kb", "#d95f02"),
              ("MSI /qn", "msi.wall_s", "msi_un.wall_s", "msi.peak_kb", "#7570b3"),
              ("plain copy", "copy.copy_s", None, None, "#999999")]
    if not quiet:
        series = [s for s in series if not s[1].startswith(("quiet", "single"))]
    if not singles(r):
        series = [s for s in series if not s[1].startswith("single")]

    def triple(key, scale=1.0):
        v = r.num(key) if key else None
        if v is None:
            return "NaN NaN NaN"
        low, high = r.spread(key) or (v, v)
        return f"{v * scale:.4f} {low * scale:.4f} {high * scale:.4f}"

    data = os.path.join(folder, "data.txt")
    with open(data, "w") as f:
        f.write("# payload, then median, lowest and highest of each series: " +
                ", ".join(s[0] for s in series) + "\n")
        for index, (block, column, scale) in enumerate((("install", 1, 1.0), ("uninstall", 2, 1.0),
                                                         ("memory", 3, 1 / 1024))):
            f.write(f"# {block}\n")
            for p, label in payloads(r):
                f.write(f'"{short_label(r, p)}" ' + " ".join(triple(f"{p}.{s[column]}" if s[column] else None, scale)
                                                    for s in series) + "\n")
            f.write("\n\n")
    out = os.path.join(os.path.dirname(os.path.abspath(folder)), "bench.png")

    def plot(index, column):
        parts = []
        for i, s in enumerate(series):
            if s[column] is None:
                continue
            c = 2 + 3 * i
            parts.append(f'"{data}" index {index} using {c}:{c + 1}:{c + 2}:xtic(1) notitle lc rgb "{s[4]}"')
        return "plot " + ", \\\n     ".join(parts)

    # The legend is a plot of its own along the bottom, across the whole picture, so that
    # it covers no bars.
    legend = "plot " + ", ".join(f'NaN with boxes title "{s[0]}" lc rgb "{s[4]}"' for s in series)

    rounds = r.num("rounds.large")
    script = f"""set terminal pngcairo size 1400,560 font "sans,10"
set output "{out}"
set multiplot title "setup against NSIS and MSI under Wine: median of the runs, the bars from the lowest to the highest run{f' ({rounds:.0f} runs of the large media)' if rounds else ''}"
set style data histograms
set style histogram errorbars gap 2 lw 1
set style fill solid 0.9 border -1
set errorbars small
set grid ytics
set xtics scale 0 font ",9"
set tmargin 3
set bmargin 3
set size 0.32,0.8
set key off
set logscale y
set format y "%g"
set yrange [0.001:100]
set origin 0.01,0.12
set title "install (seconds, log scale)"
{plot(0, 1)}
set origin 0.34,0.12
set title "uninstall (seconds, log scale)"
{plot(1, 2)}
unset logscale y
set origin 0.67,0.12
set title "peak memory of the installing process (MiB)"
set yrange [0:*]
{plot(2, 3)}
set origin 0,0
set size 1,0.1
unset title
unset border
unset tics
unset grid
set yrange [0:1]
set key center center horizontal maxrows 1 samplen 2 width 1 font ",10"
{legend}
unset multiplot
"""
    with open(os.path.join(folder, "bench.gp"), "w") as f:
        f.write(script)


def publish(readme_path, report_path):
    with open(report_path, encoding="utf-8") as f:
        report = f.read()
    with open(readme_path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        raise SystemExit(f"{readme_path} has no {BEGIN} … {END} block")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(readme_path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + report + END + tail)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--readme":
        publish(sys.argv[2], sys.argv[3])
        return 0
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    r = Results({k: v for k, v in load(sys.argv[1]).items() if not k.startswith("warmup.")})
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(table(r))
    chart(r, sys.argv[3])
    overhead = gate(r)
    if overhead is not None and overhead > 5:
        print(f"the window's install run on the medium of 99 files takes {overhead:.1f} % longer than its pauses "
              "plus a plain copy (at most 5 %)", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
