#!/usr/bin/env python3
"""The VT220 emulation's display speed beside other terminal emulators on a serial line:
what full-screen programs sent with TERM=xterm-256color (the recordings of vi, less,
man and top in tests/emulation/vt220_streams), repeated to --megabytes, written into
the line as fast as it takes it, then a marker line. corvane runs with "Term. type"
VT220; tmux shows the line in a pane (`cat` of the device in a session of its own
server; the server's processor time and memory count with the client's); GNU screen
and minicom, when installed, as the display benchmark starts them.

Each recording is an input of its own (repeated to --megabytes), and then all four
together; the programs take turns on each.

    bench/run vt220 [--megabytes 5] [--repeat 3] [--inputs vi less man top mixed]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import measure
import programs

HERE = os.path.dirname(os.path.abspath(__file__))
STREAMS = os.path.join(HERE, "..", "tests", "emulation", "vt220_streams")
RECORDINGS = ["vi", "less", "man", "top"]
MARKER = b"ZZENDMARKERZZ"
PEERS = ["tmux", "screen", "minicom"]


def build_input(total, recordings):
    pieces = []
    for name in recordings:
        with open(os.path.join(STREAMS, name + "-xterm-256color.bin"), "rb") as f:
            # Each from a screen as its program found it: margins, rendition, cleared.
            pieces.append(b"\x1b[r\x1b[m\x1b[?1l\x1b[H\x1b[2J" + f.read())
    data, i = bytearray(), 0
    while len(data) < total:
        data += pieces[i % len(pieces)]
        i += 1
    data += b"\x1b[r\x1b[m\x1b[?1049l\x1b[H\x1b[2J" + MARKER + b"\r\n"
    return bytes(data), i


class Tmux(programs.Program):
    """A tmux client in the program's terminal; its server, not a child of it, is found
    through its socket and measured with it."""

    def __init__(self, line, workdir):
        self.socket = os.path.join(workdir, "tmux.sock")
        conf = os.path.join(workdir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\nset -g escape-time 0\n")
        command = "stty raw -echo < %s; exec cat %s" % (line.path, line.path)
        super().__init__("tmux", ["tmux", "-S", self.socket, "-f", conf, "new-session", command], workdir,
                         ready=b"\x1b[H")
        self.server = None

    def find_server(self):
        out = subprocess.run(["tmux", "-S", self.socket, "display-message", "-p", "#{pid}"],
                             capture_output=True, text=True, timeout=10).stdout.strip()
        self.server = int(out)

    def stop(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=10)
        super().stop()


def start(name, line, workdir, corvane):
    os.makedirs(workdir, exist_ok=True)
    if name == "corvane":
        return programs.start("corvane", line, workdir, corvane, "VT220")
    if name == "tmux":
        return Tmux(line, workdir)
    return programs.start(name, line, workdir, corvane)


def cpu_of(prog):
    cpu = measure.cpu_seconds(prog.pid)
    if getattr(prog, "server", None):
        cpu += measure.cpu_seconds(prog.server)
    return cpu


def rss_of(prog):
    rss = measure.peak_rss_kb(prog.pid)
    if getattr(prog, "server", None):
        rss += measure.peak_rss_kb(prog.server)
    return rss


def run_once(name, data, args):
    line = programs.Line()
    work = tempfile.mkdtemp(prefix="corvane-vt220-bench-")
    prog = None
    try:
        prog = start(name, line, work, args.corvane)
        prog.wait_started(limit=10)
        if isinstance(prog, Tmux):
            prog.find_server()
        tail = b""
        cpu0 = cpu_of(prog)
        begun = time.monotonic()

        def on_terminal(chunk):
            nonlocal tail
            found = MARKER in tail + chunk
            tail = (tail + chunk)[-len(MARKER):]
            return found

        done = programs.flood(prog, line, data, on_terminal, args.limit)
        seconds = time.monotonic() - begun if done else None
        return seconds, cpu_of(prog) - cpu0, rss_of(prog)
    finally:
        if prog:
            prog.stop()
        line.close()
        shutil.rmtree(work, ignore_errors=True)


def report(names, data, args):
    runs = {n: [] for n in names}
    for _ in range(args.repeat):  # the programs take turns
        for n in names:
            runs[n].append(run_once(n, data, args))
    mb = len(data) / 1e6
    print("%-8s %8s %7s %6s %9s %6s %8s %6s" % ("program", "seconds", "MB/s", "ratio", "CPU ms/MB", "ratio",
                                                "RSS MB", "ratio"))
    base = None
    for n in names:
        ordered = sorted(runs[n], key=lambda r: float("inf") if r[0] is None else r[0])
        seconds, cpu, rss = ordered[(len(ordered) - 1) // 2]
        if n == "corvane":
            base = (seconds, cpu, rss)

        def ratio(value, b):
            return "%.2f" % (value / b) if value is not None and b else "-"

        print("%-8s %8s %7s %6s %9.1f %6s %8.1f %6s" % (
            n, "> %d" % args.limit if seconds is None else "%.2f" % seconds,
            "-" if seconds is None else "%.2f" % (mb / seconds), ratio(seconds, base[0]),
            cpu * 1e3 / mb, ratio(cpu, base[1]), rss / 1024, ratio(rss, base[2])))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corvane", required=True)
    parser.add_argument("--megabytes", type=float, default=5)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--limit", type=int, default=300)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--inputs", nargs="*", default=RECORDINGS + ["mixed"],
                        choices=RECORDINGS + ["mixed"])
    args = parser.parse_args()
    args.corvane = os.path.abspath(args.corvane)
    names = ["corvane"] + [p for p in PEERS if programs.available(p)]
    if args.only:
        names = [n for n in names if n in args.only]
    missing = [p for p in PEERS if not programs.available(p)]
    if missing:
        print("not installed, left out: " + ", ".join(missing))
    for input_name in args.inputs:
        recordings = RECORDINGS if input_name == "mixed" else [input_name]
        data, pieces = build_input(int(args.megabytes * 1e6), recordings)
        print("\nvt220, input %s: %d recordings (TERM=xterm-256color), %d bytes, median of %d runs" % (
            input_name, pieces, len(data), args.repeat))
        report(names, data, args)
    print("(ratio: the program's figure over corvane's; above 1 is slower, or more, than corvane)")


if __name__ == "__main__":
    sys.exit(main())
