#!/usr/bin/env python3
"""Turns the values that bench/run.sh recorded into the benchmark's Markdown table, with a
pass or fail for each target, and a gnuplot script for its chart.

Usage: report.py <results.txt> <report.md> <chart folder>
       report.py --readme <README.md> <report.md>   (puts the table into the README,
                                                      between its two bench markers)
A key recorded more than once (the repeated runs) counts by its median.
"""
import os
import statistics
import sys

BEGIN, END = "<!-- bench:begin -->", "<!-- bench:end -->"
PAYLOADS = (("sample", "sample medium"), ("big", "99 files, 200 MB"), ("tree", "10,000 files, 1 GB"))
SHORT = {"sample": "sample medium", "big": "200 MB medium", "tree": "10,000 files"}
LARGE = ("big", "tree")
COPY_FACTOR = 1.15
STEPS = (("collect", "reading the script and listing the trees"), ("target", "the target folder and the old record"),
         ("folders", "making folders"), ("files", "copying and expanding files"), ("shortcuts", "shortcuts"),
         ("registry", "registry values"), ("uninstaller", "the uninstaller"), ("record", "record and entry"),
         ("end", "report and completion"))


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

    def num(self, key):
        try:
            return statistics.median(float(v) for v in self.values[key])
        except (KeyError, ValueError):
            return None

    def all_ok(self, key):
        """True when every run's check passed, None when nothing was checked."""
        found = self.values.get(key)
        return None if not found else all(v == "1" for v in found)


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


def profile(r, p):
    """Where the window's run spent its time on a payload (its steps, without the pauses)."""
    parts = [(r.num(f"{p}.ours.step_{key}_s"), text) for key, text in STEPS]
    parts = [(v, text) for v, text in parts if v is not None and v >= 0.0005]
    if not parts:
        return "no profile recorded"
    copy = r.num(f"{p}.ours.copy_s")
    text = ", ".join(f"{text} {seconds(v)}" for v, text in sorted(parts, reverse=True))
    return text + (f" (a plain copy of the same files: {seconds(copy)})" if copy is not None else "")


def misses(r):
    """The targets missed, each with where the time goes."""
    out = []
    quiet = r.num("unattended") == 1
    noop = r.num("noop.wall_s")
    for p, label in payloads(r):
        work, copy = r.num(f"{p}.ours.work_s"), r.num(f"{p}.ours.copy_s")
        q = r.num(f"{p}.quiet.wall_s") if quiet else None
        peers = [v for v in (r.num(f"{p}.nsis.wall_s"), r.num(f"{p}.msi.wall_s")) if v is not None]
        if p in LARGE and work is not None and copy and work > COPY_FACTOR * copy:
            out.append(f"{label}: the window's run works {seconds(work)}, {work / copy:.2f} × a plain copy "
                       f"({seconds(copy)}); its steps: {profile(r, p)}.")
        if q is not None and noop is not None and copy is not None and q > noop + COPY_FACTOR * copy:
            out.append(f"{label}: setup /S takes {seconds(q)} against {seconds(noop + COPY_FACTOR * copy)} "
                       f"(a program's start {seconds(noop)} + {COPY_FACTOR} × the copy); beyond the start, "
                       f"the run's steps: {profile(r, p)}.")
        for who, v in (("the window's run", work), ("setup /S", q)):
            if v is not None and peers and v > min(peers):
                out.append(f"{label}: {who} installs in {seconds(v)}, the faster peer in {seconds(min(peers))}; "
                           f"the run's steps: {profile(r, p)}" +
                           (f"; the start of a program alone takes {seconds(noop)} here" if who == "setup /S" and noop
                            else "") + ".")
        un_peers = [v for v in (r.num(f"{p}.nsis_un.wall_s"), r.num(f"{p}.msi_un.wall_s")) if v is not None]
        for who, v in (("the window's uninstall", r.num(f"{p}.ours_un.uninstall_s")),
                       ("the unattended uninstall", r.num(f"{p}.quiet_un.wall_s") if quiet else None)):
            if v is not None and un_peers and v > min(un_peers):
                out.append(f"{label}: {who} takes {seconds(v)}, the faster peer {seconds(min(un_peers))}.")
    ours, nsis = r.num("sample.ready_ours.ready_s"), r.num("sample.ready_nsis.ready_s")
    if ours is not None and nsis is not None and ours > nsis:
        out.append(f"sample medium: setup's first ready window comes after {seconds(ours)}, NSIS's after "
                   f"{seconds(nsis)}; a program's start alone takes {seconds(noop)} here.")
    return out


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
        add("start to the first ready window", label, seconds(ours), "", seconds(nsis), "no UI", "",
            "≤ NSIS" if p == "sample" else "", verdict(ours, [nsis]) if p == "sample" else "info")
    noop = r.num("noop.wall_s")
    add("start of a program that exits at once", "—", "", seconds(noop), "", "", "", "", "info")
    for p, label in payloads(r):
        work, copy = r.num(f"{p}.ours.work_s"), r.num(f"{p}.ours.copy_s")
        q = r.num(f"{p}.quiet.wall_s") if quiet else None
        limit = noop + COPY_FACTOR * copy if noop is not None and copy is not None else None
        ratio = f"{work / copy:.2f} × copy" if work is not None and copy else "n/a"
        large = p in LARGE
        add("install against a plain copy", label, ratio if large else "",
            (f"{seconds(q)} (limit {seconds(limit)})" if q is not None and limit is not None else "n/a") if quiet else "",
            "", "", seconds(copy), f"run ≤ {COPY_FACTOR} × copy; /S ≤ start + {COPY_FACTOR} × copy",
            ", ".join(x for x in (
                (("pass" if work <= COPY_FACTOR * copy else "FAIL") if large and work is not None and copy else ""),
                ((f"/S {'pass' if q <= limit else 'FAIL'}") if q is not None and limit is not None else "")) if x) or "n/a")
    # setup's own time comes from the bench process (the window's run without its pauses,
    # no process start); the others' from the launcher (process start included).
    timed = (("install work time", "", "ours.work_s", "install_ok", "ours.copy_s"),
             ("uninstall time", "_un", "ours_un.uninstall_s", "uninstall_ok", None))
    for what, suffix, own, ok, plain in timed:
        for p, label in payloads(r):
            ours = r.num(f"{p}.{own}")
            nsis, msi = r.num(f"{p}.nsis{suffix}.wall_s"), r.num(f"{p}.msi{suffix}.wall_s")
            q = r.num(f"{p}.quiet{suffix}.wall_s") if quiet else None
            add(what, label, seconds(ours) + checked(r, f"{p}.ours.{ok}"),
                (seconds(q) + checked(r, f"{p}.quiet.{ok}")) if quiet else na,
                seconds(nsis) + checked(r, f"{p}.nsis.{ok}"), seconds(msi) + checked(r, f"{p}.msi.{ok}"),
                seconds(r.num(f"{p}.{plain}")) if plain else "", "≤ faster peer",
                verdict(ours, [nsis, msi]) + ("" if not quiet else f", /S {verdict(q, [nsis, msi])}"))
        if not suffix:
            for p, label in payloads(r):
                add("install wall time with the window's pauses", label, seconds(r.num(f"{p}.ours.run_s")), "", "",
                    "", "", "", f"info (pauses {seconds(r.num(f'{p}.ours.pauses_s'))})")
    # The installing process of ours is setup.exe itself in the unattended run; the run of
    # the window is measured in the bench's own console program, which counts only when
    # there is no unattended run.
    for what, suffix in (("install", ""), ("uninstall", "_un")):
        for p, label in payloads(r):
            ours = r.num(f"{p}.ours{suffix}.peak_kb")
            nsis, msi = r.num(f"{p}.nsis{suffix}.peak_kb"), r.num(f"{p}.msi{suffix}.peak_kb")
            q = r.num(f"{p}.quiet{suffix}.peak_kb") if quiet else None
            add(f"peak memory, {what}", label, megabytes(ours) + (" (bench process)" if quiet and ours is not None else ""),
                megabytes(q) if quiet else na, megabytes(nsis), megabytes(msi), "", "≤ both peers",
                f"/S {verdict(q, [nsis, msi])}" if quiet else verdict(ours, [nsis, msi]))
    for p, label in payloads(r):
        ours, nsis = r.num(f"{p}.ready_ours.peak_kb"), r.num(f"{p}.ready_nsis.peak_kb")
        add("peak memory at the first ready window", label, megabytes(ours), "", megabytes(nsis), "no UI", "",
            "≤ NSIS", verdict(ours, [nsis]))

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
    text = head + "\n" + "\n".join(rows) + "\n"
    missed = misses(r)
    if missed:
        text += "\nWhere the time goes, for each target missed (the steps of one run of the window's install):\n\n"
        text += "".join(f"- {m}\n" for m in missed)
    if r.num("compress.RANDOM.BIN.bytes") is not None:
        text += "\n" + chead + "\n" + "\n".join(crow) + "\n"
    return text


def chart(r, folder):
    """A gnuplot script for three panels: install time, uninstall time, peak memory."""
    os.makedirs(folder, exist_ok=True)
    quiet = r.num("unattended") == 1
    series = [("setup (window's run, no pauses)", "ours", "ours_un", "ours"),
              ("setup /S", "quiet", "quiet_un", "quiet"),
              ("NSIS /S", "nsis", "nsis_un", "nsis"), ("MSI /qn", "msi", "msi_un", "msi")]
    if not quiet:
        series = [s for s in series if s[1] != "quiet"]
    install_key = lambda p, k: r.num(f"{p}.ours.work_s") if k == "ours" else r.num(f"{p}.{k}.wall_s")
    uninstall_key = lambda p, k: r.num(f"{p}.ours_un.uninstall_s") if k == "ours_un" else r.num(f"{p}.{k}.wall_s")
    with open(os.path.join(folder, "data.txt"), "w") as f:
        f.write("# payload " + " ".join(f'"{s[0]}"' for s in series) + '"plain copy"\n')
        for block, getter in (("install", install_key), ("uninstall", uninstall_key)):
            f.write(f"# {block}\n")
            for p, label in payloads(r):
                vals = [getter(p, s[1] if block == "install" else s[2]) for s in series]
                extra = r.num(f"{p}.ours.copy_s") if block == "install" else None
                vals.append(extra)
                f.write(f'"{SHORT[p]}" ' + " ".join("NaN" if v is None else f"{v:.4f}" for v in vals) + "\n")
            f.write("\n\n")
        f.write("# memory\n")
        for p, label in payloads(r):
            vals = [r.num(f"{p}.{s[3]}.peak_kb") for s in series] + [None]
            f.write(f'"{SHORT[p]}" ' + " ".join("NaN" if v is None else f"{v / 1024:.1f}" for v in vals) + "\n")
    n = len(series) + 1
    names = [s[0] for s in series] + ["plain copy"]
    colours = ["#1b9e77", "#66a61e", "#d95f02", "#7570b3", "#999999"][:n]
    if not quiet:
        colours = ["#1b9e77", "#d95f02", "#7570b3", "#999999"]
    out = os.path.join(os.path.dirname(os.path.abspath(folder)), "bench.png")
    data = os.path.join(folder, "data.txt")

    def plot(index, columns):
        parts = []
        for i in range(columns):
            title = f'title "{names[i]}"' if index == 0 else "notitle"
            parts.append(f'"{data}" index {index} using {i + 2}:xtic(1) {title} lc rgb "{colours[i]}"')
        return "plot " + ", \\\n     ".join(parts)

    script = f"""set terminal pngcairo size 1200,460 font "sans,10"
set output "{out}"
set multiplot layout 1,3 title "setup against NSIS and MSI under Wine (median of the runs)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set key top left font ",9" samplen 2 spacing 0.9
set grid ytics
set logscale y
set format y "%g"
set yrange [0.01:100]
set title "install (seconds, log scale)"
{plot(0, n)}
set title "uninstall (seconds, log scale)"
{plot(1, n - 1)}
unset logscale y
set title "peak memory of the installing process (MiB)"
set yrange [0:*]
{plot(2, n - 1)}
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
        return
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    r = Results(load(sys.argv[1]))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(table(r))
    chart(r, sys.argv[3])


if __name__ == "__main__":
    main()
