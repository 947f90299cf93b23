#!/usr/bin/env python3
"""Benchmarks of corvane beside picocom, minicom and C-Kermit.

idle:    each program on a quiet line for a while: processor time and wake-ups.
display: 10 MB of 80-column text written as fast as the line takes it; the time until
         the last line is on the program's screen (a marker line found in the output
         the program writes to its own terminal, an 80x25 pseudo-terminal drained as
         fast as possible).
"""

import argparse
import os
import random
import select
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture  # noqa: E402
import measure  # noqa: E402
import programs  # noqa: E402

PEERS = ["picocom", "minicom", "kermit"]
MARKER = b"ZZENDMARKERZZ"
WIDTH = 79          # visible characters per line; CR LF follows
ESC_GLYPH = "\u2190".encode()  # how ESC looks when it is shown rather than interpreted
MEGABYTES = 10      # of text before the marker line


# ---- input

def plain_text(rng):
    """Lines of lower-case words: no byte of the marker occurs in them."""
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxy") for _ in range(rng.randint(1, 9)))
             for _ in range(500)]
    lines = []
    for _ in range(257):
        line = ""
        while True:
            w = rng.choice(words)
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
                out += bytes(rng.choice(b"abcdefghijklmnopqrstuvwxy") for _ in range(n))
            visible += n
        out += b"\x1b[0m\r\n"
        lines.append(bytes(out))
    return lines


def build_input(kind, total):
    rng = random.Random(840120)
    lines = plain_text(rng) if kind == "plain" else ansi_text(rng)
    data, i = bytearray(), 0
    while len(data) < total:
        data += lines[i % len(lines)]
        i += 1
    data += b"\x1b[0m" if kind == "ansi" else b""
    data += MARKER + b"\r\n"
    return bytes(data), i


# ---- running

def run_display(name, kind, data, corvane, limit):
    line = programs.Line()
    work = tempfile.mkdtemp(prefix="corvane-bench-")
    prog = None
    try:
        prog = programs.start(name, line, work, corvane, "ANSI" if kind == "ansi" else "TTY")
        prog.wait_started()
        view = memoryview(data)
        pos, tail, shown, glyphs = 0, b"", 0, False
        cpu0 = measure.cpu_seconds(prog.pid)
        start = time.monotonic()
        while True:
            if time.monotonic() - start > limit:
                return None, shown, measure.cpu_seconds(prog.pid) - cpu0, glyphs
            writers = [line.master] if pos < len(data) else []
            r, w, _ = select.select([prog.terminal, line.master], writers, [], 1.0)
            if line.master in r:
                try:  # what the program sends back (XOFF/XON included) is read and dropped
                    os.read(line.master, 1 << 16)
                except (BlockingIOError, OSError):
                    pass
            if prog.terminal in r:
                try:
                    chunk = os.read(prog.terminal, 1 << 16)
                except (BlockingIOError, OSError):
                    chunk = b""
                shown += len(chunk)
                glyphs = glyphs or ESC_GLYPH in tail + chunk
                if MARKER in tail + chunk:
                    seconds = time.monotonic() - start
                    return seconds, shown, measure.cpu_seconds(prog.pid) - cpu0, glyphs
                tail = (tail + chunk)[-len(MARKER):]
            if w:
                try:
                    pos += os.write(line.master, view[pos:pos + (1 << 16)])
                except BlockingIOError:
                    pass
    finally:
        if prog:
            prog.stop()
        line.close()
        shutil.rmtree(work, ignore_errors=True)


def display(names, corvane, limit, megabytes):
    print("display: %g MB through the line, program's terminal 80x25 drained at once"
          % megabytes)
    print("(the writer ignores XOFF/XON: it writes whenever the pseudo-terminal takes more,"
          " and reads and drops what comes back)")
    for kind in ("plain", "ansi"):
        data, lines = build_input(kind, int(megabytes * 1e6))
        print()
        print("%s text: %d lines, %d bytes%s" % (kind, lines, len(data),
              ", corvane Term. type ANSI" if kind == "ansi" else ", corvane Term. type TTY"))
        print("%-10s %10s %10s %12s %10s %14s" % ("program", "seconds", "MB/s", "ratio", "CPU s",
                                                 "terminal MB"))
        base, note = None, ""
        for name in names:
            seconds, shown, cpu, glyphs = run_display(name, kind, data, corvane, limit)
            if name == "corvane" and kind == "ansi":
                note = ("corvane showed the escape sequences as glyphs" if glyphs
                        else "corvane interpreted the escape sequences")
            if seconds is None:
                print("%-10s %10s %10s %12s %10.2f %14.2f" % (name, "> %d" % limit, "-", "-", cpu,
                                                           shown / 1e6))
                continue
            if name == "corvane":
                base = seconds
            ratio = "%.2f" % (seconds / base) if base else "-"
            print("%-10s %10.2f %10.2f %12s %10.2f %14.2f" % (name, seconds, len(data) / 1e6 / seconds,
                                                           ratio, cpu, shown / 1e6))
        print("(ratio: the program's seconds over corvane's; above 1 is slower than corvane)")
        if kind == "ansi" and "corvane" in names:
            print("(%s)" % note)


def idle(names, corvane, seconds):
    print("idle: %d s on a quiet line, all programs side by side" % seconds)
    started = []
    try:
        for name in names:
            line = programs.Line()
            work = tempfile.mkdtemp(prefix="corvane-bench-")
            prog = programs.start(name, line, work, corvane)
            started.append((name, line, work, prog))
        for _, _, _, prog in started:
            prog.wait_started()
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
    finally:
        for _, line, work, prog in started:
            prog.stop()
            line.close()
            shutil.rmtree(work, ignore_errors=True)
    print("%-10s %12s %10s %16s" % ("program", "CPU seconds", "wake-ups", "terminal bytes"))
    for name, _, _, _ in started:
        cpu = after[name][0] - before[name][0]
        wake = after[name][1] - before[name][1]
        print("%-10s %12.2f %10d %16d" % (name, cpu, wake, written[name]))
    print("(wake-ups: voluntary + nonvoluntary context switches; goal for corvane: 0)")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("which", nargs="*", help="idle, display, capture (default: all)")
    parser.add_argument("--corvane", required=True, help="path of the corvane binary")
    parser.add_argument("--idle-seconds", type=int, default=10)
    parser.add_argument("--limit", type=int, default=300,
                        help="seconds after which a display run is given up")
    parser.add_argument("--megabytes", type=float, default=MEGABYTES,
                        help="size of the display input")
    parser.add_argument("--only", nargs="*", help="programs to run (default: all present)")
    args = parser.parse_args()
    args.which = args.which or ["idle", "display", "capture"]
    args.corvane = os.path.abspath(args.corvane)  # the programs run in directories of their own
    for which in args.which:
        if which not in ("idle", "display", "capture"):
            parser.error("unknown benchmark %r: idle, display or capture" % which)

    names = ["corvane"] + [p for p in PEERS if programs.available(p)]
    missing = [p for p in PEERS if not programs.available(p)]
    if args.only:
        names = [n for n in names if n in args.only]
    if missing:
        print("not installed, left out: " + ", ".join(missing))
    for which in args.which:
        if which == "idle":
            idle(names, args.corvane, args.idle_seconds)
        elif which == "capture":
            data, _ = build_input("plain", int(args.megabytes * 1e6))
            capture.capture(args.corvane, data, MARKER, args.limit)
        else:
            display(names, args.corvane, args.limit, args.megabytes)
        print()


if __name__ == "__main__":
    main()
