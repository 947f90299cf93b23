#!/usr/bin/env python3
"""Benchmarks of corvane beside picocom, minicom, C-Kermit, tio and GNU screen.

idle:    each program on a quiet line for a while: processor time and wake-ups.
startup: each program started a number of times: the time from its start until its
         first screen (its ready text) is on its terminal.
display: 10 MB of text of four kinds written as fast as the line takes it; the time
         until the last line is on the program's screen (a marker line found in the
         output the program writes to its own terminal, an 80x25 pseudo-terminal
         drained as fast as possible), the processor time per MB and the peak memory.
Every figure is given beside corvane's, as a ratio to it.
"""

import argparse
import os
import random
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture  # noqa: E402
import scrollback  # noqa: E402
import measure  # noqa: E402
import programs  # noqa: E402

PEERS = ["picocom", "minicom", "kermit", "tio", "screen"]
INPUTS = ["plain", "ansi", "scroll", "cursor"]
TERM_TYPE = {"plain": "TTY", "ansi": "ANSI", "scroll": "TTY", "cursor": "ANSI"}
MARKER = b"ZZENDMARKERZZ"
WIDTH = 79          # visible characters per line; CR LF follows
ESC_GLYPH = "\u2190".encode()  # how ESC looks when it is shown rather than interpreted
MEGABYTES = 10      # of text before the marker line
# corvane's display runs take a tenth of a second, in which a moment's load on the
# machine moves its figures by a quarter: its own are the median of this many runs.
CORVANE_RUNS = 5
LETTERS = "abcdefghijklmnopqrstuvwxy"  # no byte of the marker


# ---- input

def words(rng, count=500, longest=9):
    return ["".join(rng.choice(LETTERS) for _ in range(rng.randint(1, longest)))
            for _ in range(count)]


def plain_text(rng):
    """Lines of lower-case words, 79 characters and CR LF."""
    vocabulary = words(rng)
    lines = []
    for _ in range(257):
        line = ""
        while True:
            w = rng.choice(vocabulary)
            if len(line) + len(w) + 1 > WIDTH:
                break
            line += w + " "
        lines.append(line.ljust(WIDTH).encode("ascii") + b"\r\n")
    return lines


def ansi_text(rng):
    """Lines with colour sequences (SGR) and CP437 box characters, 79 visible cells."""
    lines = []
    for _ in range(257):
        out, visible = bytearray(), 0
        while visible < WIDTH:
            if rng.random() < 0.4:
                out += b"\x1b[%d;3%dm" % (rng.choice((0, 1)), rng.randint(1, 7))
            n = min(rng.randint(1, 8), WIDTH - visible)
            if rng.random() < 0.5:
                out += bytes(rng.randint(179, 218) for _ in range(n))
            else:
                out += bytes(rng.choice(LETTERS.encode()) for _ in range(n))
            visible += n
        out += b"\x1b[0m\r\n"
        lines.append(bytes(out))
    return lines


def scroll_text(rng):
    """Short lines (0 to 3 short words, 10 bytes on average with CR LF): the screen
    scrolls one row for every few bytes, as a log or a compiler's output does."""
    vocabulary = words(rng, longest=6)
    return [(" ".join(rng.choice(vocabulary) for _ in range(rng.randint(0, 3)))).encode("ascii")
            + b"\r\n" for _ in range(257)]


def cursor_text(rng):
    """A full-screen program's updates: each a cursor position (CUP) anywhere on rows
    1-24, now and then a colour, and a short word."""
    vocabulary = words(rng, longest=10)
    pieces = []
    for _ in range(257):
        out = bytearray()
        for _ in range(8):
            out += b"\x1b[%d;%dH" % (rng.randint(1, 24), rng.randint(1, 70))
            if rng.random() < 0.3:
                out += b"\x1b[%d;3%dm" % (rng.choice((0, 1)), rng.randint(1, 7))
            out += rng.choice(vocabulary).encode("ascii")
        pieces.append(bytes(out))
    return pieces


GENERATORS = {"plain": plain_text, "ansi": ansi_text, "scroll": scroll_text, "cursor": cursor_text}


def build_input(kind, total):
    """The input of `kind`: pieces repeated to `total` bytes, then the marker line.
    Returns the bytes and how many pieces (lines, or updates) they hold."""
    rng = random.Random(840120)
    pieces = GENERATORS[kind](rng)
    data, i = bytearray(), 0
    while len(data) < total:
        data += pieces[i % len(pieces)]
        i += 1
    if TERM_TYPE[kind] == "ANSI":
        data += b"\x1b[0m\r\n"
    data += MARKER + b"\r\n"
    return bytes(data), i


# ---- running

class Result:
    """One program's figures on one input."""

    def __init__(self, seconds, cpu, shown, rss_kb, glyphs):
        self.seconds = seconds  # None: the marker did not come within the limit
        self.cpu = cpu
        self.shown = shown
        self.rss_kb = rss_kb
        self.glyphs = glyphs


def run_display(name, kind, data, args):
    line = programs.Line()
    work = tempfile.mkdtemp(prefix="corvane-bench-")
    prog = None
    try:
        prog = programs.start(name, line, work, args.corvane, TERM_TYPE[kind], args.wrap)
        prog.wait_started(limit=120 if args.wrap else 10)
        tail, shown, glyphs = b"", 0, False
        cpu0 = measure.cpu_seconds(prog.pid)
        start = time.monotonic()

        def on_terminal(chunk):
            nonlocal tail, shown, glyphs
            shown += len(chunk)
            glyphs = glyphs or ESC_GLYPH in tail + chunk
            found = MARKER in tail + chunk
            tail = (tail + chunk)[-len(MARKER):]
            return found

        done = programs.flood(prog, line, data, on_terminal, args.limit)
        return Result(time.monotonic() - start if done else None, measure.cpu_seconds(prog.pid) - cpu0, shown,
                      measure.peak_rss_kb(prog.pid), glyphs)
    finally:
        if prog:
            prog.stop()
        line.close()
        shutil.rmtree(work, ignore_errors=True)


def median_run(runs):
    """Of repeated runs, the one with the median time (a run that timed out counts as
    the slowest)."""
    ordered = sorted(runs, key=lambda r: float("inf") if r.seconds is None else r.seconds)
    return ordered[(len(ordered) - 1) // 2]


def ratio(value, base):
    return "%.2f" % (value / base) if value is not None and base else "-"


def display(names, args):
    megabytes = args.megabytes
    print("display: %g MB through the line, program's terminal 80x25 drained at once%s"
          % (megabytes, ", median of %d runs (corvane's of %d)" % (args.repeat, max(args.repeat, CORVANE_RUNS))
             if args.repeat > 1 else ", corvane's the median of %d runs" % CORVANE_RUNS))
    print("(the writer ignores XOFF/XON: it writes whenever the pseudo-terminal takes more,"
          " and reads and drops what comes back)")
    inputs = {kind: build_input(kind, int(megabytes * 1e6)) for kind in args.inputs}
    runs = {name: max(args.repeat, CORVANE_RUNS) if name == "corvane" else args.repeat for name in names}
    # The inputs take turns, run by run, so that the machine's changes of speed and load
    # fall on all of them alike: the goals compare corvane's inputs with each other.
    taken = {(name, kind): [] for name in names for kind in args.inputs}
    for turn in range(max(runs.values())):
        for kind in args.inputs:
            for name in names:
                if turn < runs[name]:
                    taken[(name, kind)].append(run_display(name, kind, inputs[kind][0], args))
    results = {}
    for kind in args.inputs:
        data, pieces = inputs[kind]
        mb = len(data) / 1e6
        print()
        print("%s: %d %s, %d bytes, corvane Term. type %s" % (
            kind, pieces, "updates" if kind == "cursor" else "lines", len(data), TERM_TYPE[kind]))
        print("%-8s %8s %7s %6s %9s %6s %8s %6s %9s" % (
            "program", "seconds", "MB/s", "ratio", "CPU ms/MB", "ratio", "RSS MB", "ratio",
            "term. MB"))
        base = None
        for name in names:
            r = median_run(taken[(name, kind)])
            results[(name, kind)] = r
            if name == "corvane":
                base = r
            cpu_mb = r.cpu * 1e3 / mb
            seconds = "> %d" % args.limit if r.seconds is None else "%.2f" % r.seconds
            rate = "-" if r.seconds is None else "%.2f" % (mb / r.seconds)
            print("%-8s %8s %7s %6s %9.1f %6s %8.1f %6s %9.3f" % (
                name, seconds, rate, ratio(r.seconds, base and base.seconds), cpu_mb,
                ratio(r.cpu, base and base.cpu), r.rss_kb / 1024,
                ratio(r.rss_kb, base and base.rss_kb), r.shown / 1e6))
        if kind in ("ansi", "cursor") and "corvane" in names:
            print("(corvane %s the escape sequences)" % (
                "showed" if results[("corvane", kind)].glyphs else "interpreted"))
    print()
    print("(ratio: the program's figure over corvane's; above 1 is slower, or more, than corvane;"
          " RSS: peak resident memory, VmHWM, of the program and its children)")
    return results


def startup(names, args):
    print("startup: from the start of the program until its first screen (its ready text)"
          " is on its terminal, %d starts each" % args.starts)
    print("%-8s %10s %10s %10s %6s" % ("program", "median ms", "min ms", "max ms", "ratio"))
    # The programs take turns, start by start, so that a change in the machine's load
    # during the run falls on all of them alike.
    times = {name: [] for name in names}
    for _ in range(args.starts):
        for name in names:
            line = programs.Line()
            work = tempfile.mkdtemp(prefix="corvane-bench-")
            prog = None
            try:
                prog = programs.start(name, line, work, args.corvane, "TTY", args.wrap)
                prog.wait_started(limit=120 if args.wrap else 10, settle=0)
                times[name].append(prog.ready_seconds * 1e3)
            finally:
                if prog:
                    prog.stop()
                line.close()
                shutil.rmtree(work, ignore_errors=True)
    medians = {}
    for name in names:
        medians[name] = statistics.median(times[name])
        print("%-8s %10.1f %10.1f %10.1f %6s" % (name, medians[name], min(times[name]), max(times[name]),
                                                 ratio(medians[name], medians.get("corvane"))))
    print("(ready texts: corvane \"===Proceed...\", picocom \"Terminal ready\", minicom \"Press"
          " CTRL-A Z\", C-Kermit \"Connecting to\", tio \"Connected\", screen its cleared window)")
    return medians


def idle(names, args):
    seconds = args.idle_seconds
    print("idle: %d s on a quiet line, all programs side by side" % seconds)
    started = []
    try:
        for name in names:
            line = programs.Line()
            work = tempfile.mkdtemp(prefix="corvane-bench-")
            started.append((name, line, work, None))
            prog = programs.start(name, line, work, args.corvane, wrapper=args.wrap)
            started[-1] = (name, line, work, prog)
        for _, _, _, prog in started:
            prog.wait_started(limit=120 if args.wrap else 10)
        before = {n: (measure.cpu_seconds(p.pid), measure.wakeups(p.pid)) for n, _, _, p in started}
        written = {n: 0 for n, _, _, _ in started}
        end = time.monotonic() + seconds
        by_fd = {p.terminal: (n, p) for n, _, _, p in started}
        while time.monotonic() < end:
            r, _, _ = select.select(list(by_fd), [], [], max(0.0, end - time.monotonic()))
            for fd in r:
                n, p = by_fd[fd]
                written[n] += len(p.drain(0))
        after = {n: (measure.cpu_seconds(p.pid), measure.wakeups(p.pid)) for n, _, _, p in started}
        rss = {n: measure.peak_rss_kb(p.pid) for n, _, _, p in started}
    finally:
        for _, line, work, prog in started:
            if prog:
                prog.stop()
            line.close()
            shutil.rmtree(work, ignore_errors=True)
    print("%-8s %12s %10s %16s %8s" % ("program", "CPU seconds", "wake-ups", "terminal bytes",
                                       "RSS MB"))
    for name, _, _, _ in started:
        cpu = after[name][0] - before[name][0]
        wake = after[name][1] - before[name][1]
        print("%-8s %12.3f %10d %16d %8.1f" % (name, cpu, wake, written[name], rss[name] / 1024))
    print("(wake-ups: voluntary + nonvoluntary context switches; goal for corvane: 0)")
    return rss


def summary(names, shown, starts, idle_rss):
    """Every program's figures over corvane's, the inputs side by side, and corvane's
    goals."""
    kinds = [k for k in INPUTS if ("corvane", k) in shown]
    print("summary: ratios to corvane (above 1: slower, or more, than corvane)")
    columns = ["%s s" % k for k in kinds] + ["%s CPU" % k for k in kinds] + ["RSS", "start"]
    print("%-8s " % "program" + " ".join("%10s" % c for c in columns))

    def peak(name):
        values = [shown[(name, k)].rss_kb for k in kinds if (name, k) in shown]
        if idle_rss and name in idle_rss:
            values.append(idle_rss[name])
        return max(values) if values else None

    for name in names:
        cells = []
        for k in kinds:
            r, b = shown.get((name, k)), shown[("corvane", k)]
            cells.append(ratio(r and r.seconds, b.seconds))
        for k in kinds:
            r, b = shown.get((name, k)), shown[("corvane", k)]
            cells.append(ratio(r and r.cpu, b.cpu))
        cells.append(ratio(peak(name), peak("corvane")))
        cells.append(ratio(starts.get(name), starts.get("corvane")) if starts else "-")
        print("%-8s " % name + " ".join("%10s" % c for c in cells))
    print()
    print("corvane's goals:")
    others = [n for n in names if n != "corvane"]
    for k in kinds:
        mine = shown[("corvane", k)].seconds
        times = [shown[(n, k)].seconds for n in others if shown[(n, k)].seconds is not None]
        fastest = min(times) if times else None
        verdict = "yes" if mine is not None and (fastest is None or mine <= fastest) else "NO"
        print("  first on %-7s %s (corvane %s s, fastest peer %s s)" % (
            k + ":", verdict, "-" if mine is None else "%.2f" % mine,
            "-" if fastest is None else "%.2f" % fastest))
    if "plain" in kinds:
        plain = shown[("corvane", "plain")].cpu
        for k in kinds:
            if k == "plain":
                continue
            r = shown[("corvane", k)].cpu / plain
            print("  CPU per MB of %-7s within 1.3x of plain: %s (%.2fx)" % (
                k + ",", "yes" if r <= 1.3 else "NO", r))
    if "picocom" in names:
        over = (peak("corvane") - peak("picocom")) / 1024
        print("  peak RSS within 1 MB of picocom's: %s (corvane %.1f MB, picocom %.1f MB)" % (
            "yes" if over <= 1 else "NO", peak("corvane") / 1024, peak("picocom") / 1024))
    if starts and "picocom" in starts:
        print("  start-up no slower than picocom: %s (corvane %.1f ms, picocom %.1f ms)" % (
            "yes" if starts["corvane"] <= starts["picocom"] else "NO", starts["corvane"],
            starts["picocom"]))


def incoming(args):
    """The incoming path alone, in process (bench/incoming_throughput): processor time
    per MB of each input and its ratio to plain text's, with no terminal or kernel in
    the way, so the figures hold still where the display runs' vary."""
    tool = args.throughput or os.path.join(os.path.dirname(args.corvane), "incoming_throughput")
    if not os.access(tool, os.X_OK):
        sys.exit("incoming: %s is not there: build it with scripts/build --target incoming_throughput" % tool)
    work = tempfile.mkdtemp(prefix="corvane-incoming-")
    try:
        files = []
        for kind in args.inputs:
            data, _ = build_input(kind, int(args.megabytes * 1e6))
            path = os.path.join(work, kind)
            with open(path, "wb") as f:
                f.write(data)
            files.append("%s=%s" % ("ansi" if TERM_TYPE[kind] == "ANSI" else "tty", path))
        out = subprocess.run([tool, "--runs", "7"] + files, check=True, capture_output=True, text=True).stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)
    fastest = {}
    for line in out.splitlines():
        words = line.split()
        fastest[os.path.basename(words[0])] = float(words[2])
    print("incoming path alone, ms of processor time per MB (fastest of 7 runs):")
    for kind in args.inputs:
        ratio = " %.2fx plain" % (fastest[kind] / fastest["plain"]) if "plain" in fastest else ""
        print("  %-7s %6.2f%s" % (kind, fastest[kind], ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("which", nargs="*",
                        help="idle, startup, display, capture (default: all four), incoming, scrollback")
    parser.add_argument("--corvane", required=True, help="path of the corvane binary")
    parser.add_argument("--idle-seconds", type=int, default=10)
    parser.add_argument("--limit", type=int, default=300,
                        help="seconds after which a display run is given up")
    parser.add_argument("--megabytes", type=float, default=MEGABYTES,
                        help="size of each display input")
    parser.add_argument("--inputs", nargs="*", default=INPUTS, choices=INPUTS,
                        help="display inputs to run (default: all)")
    parser.add_argument("--repeat", type=int, default=1,
                        help="display runs of each program on each input; the median counts")
    parser.add_argument("--starts", type=int, default=15, help="starts of each program")
    parser.add_argument("--only", nargs="*", help="programs to run (default: all present)")
    parser.add_argument("--throughput", help="path of incoming_throughput (default: beside corvane)")
    parser.add_argument("--wrap", type=shlex.split, default=[],
                        help="command that runs corvane, such as \"valgrind --tool=callgrind\"")
    args = parser.parse_args()
    args.which = args.which or ["idle", "startup", "display", "capture"]
    args.corvane = os.path.abspath(args.corvane)  # the programs run in directories of their own
    args.repeat = max(1, args.repeat)
    for which in args.which:
        if which not in ("idle", "startup", "display", "capture", "incoming", "scrollback"):
            parser.error("unknown benchmark %r: idle, startup, display, capture, incoming or scrollback" % which)

    names = ["corvane"] + [p for p in PEERS if programs.available(p)]
    missing = [p for p in PEERS if not programs.available(p)]
    if args.only:
        names = [n for n in names if n in args.only]
    if missing:
        print("not installed, left out: " + ", ".join(missing))
    shown, starts, idle_rss = {}, {}, {}
    for which in ("idle", "startup", "display", "capture", "incoming", "scrollback"):
        if which not in args.which:
            continue
        if which == "idle":
            idle_rss = idle(names, args)
        elif which == "startup":
            starts = startup(names, args)
        elif which == "incoming":
            incoming(args)
        elif which == "scrollback":
            data, _ = build_input("plain", int(args.megabytes * 1e6))
            tool = args.throughput or os.path.join(os.path.dirname(args.corvane), "incoming_throughput")
            scrollback.scrollback(args.corvane, tool, data, MARKER, args.limit)
        elif which == "capture":
            data, _ = build_input("plain", int(args.megabytes * 1e6))
            capture.capture(args.corvane, data, MARKER, args.limit)
        else:
            shown = display(names, args)
        print()
    if shown and "corvane" in names:
        summary(names, shown, starts, idle_rss)


if __name__ == "__main__":
    main()
