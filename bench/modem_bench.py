#!/usr/bin/env python3
"""Display throughput through corvane's built-in modem ("MODEM:") at 115200 bit/s,
beside the same bytes through a pseudo-terminal line at 115200.

The modem run dials a plain TCP peer on 127.0.0.1 that writes the text as fast as the
connection takes it; the pseudo-terminal run writes it into the line's master. Both
time from the first byte of text written until the end marker appears in what corvane
writes to its own terminal (80x25, drained at once). The goal: the modem within 10%.

    bench/modem_bench.py [--corvane build/corvane] [--megabytes 50] [--runs 5] [--kind plain|ansi]
"""

import argparse
import os
import select
import shutil
import socket
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corvane_bench  # noqa: E402
import measure  # noqa: E402
import programs  # noqa: E402

MARKER = corvane_bench.MARKER


def defaults(port_text, term_type):
    text = programs.defaults_file(port_text.rstrip(":"), term_type)
    return text.replace(b'"Baud rate","9600"', b'"Baud rate","115200"')


def watch(prog, data, feed, limit):
    """Runs `feed(view, pos) -> pos` whenever it may write, until the marker shows."""
    view = memoryview(data)
    pos, tail = 0, b""
    cpu0 = measure.cpu_seconds(prog.pid)
    start = None
    while True:
        if start and time.monotonic() - start > limit:
            return None, measure.cpu_seconds(prog.pid) - cpu0
        readers, writers = feed.descriptors(pos < len(data))
        r, w, _ = select.select([prog.terminal] + readers, writers, [], 1.0)
        for fd in r:
            if fd != prog.terminal:
                feed.drop(fd)
        if prog.terminal in r:
            try:
                chunk = os.read(prog.terminal, 1 << 16)
            except (BlockingIOError, OSError):
                chunk = b""
            if MARKER in tail + chunk:
                return time.monotonic() - start, measure.cpu_seconds(prog.pid) - cpu0
            tail = (tail + chunk)[-len(MARKER):]
        if w:
            if start is None:
                start = time.monotonic()
            pos = feed.write(view, pos)


class PtyFeed:
    def __init__(self, line):
        self.line = line

    def descriptors(self, more):
        return [self.line.master], [self.line.master] if more else []

    def drop(self, fd):
        try:
            os.read(fd, 1 << 16)
        except (BlockingIOError, OSError):
            pass

    def write(self, view, pos):
        try:
            return pos + os.write(self.line.master, view[pos:pos + (1 << 16)])
        except BlockingIOError:
            return pos


class TcpFeed:
    def __init__(self, listener):
        self.listener = listener
        self.peer = None

    def descriptors(self, more):
        if self.peer is None:
            return [self.listener.fileno()], []
        return [self.peer.fileno()], [self.peer.fileno()] if more else []

    def drop(self, fd):
        if self.peer is None:
            self.peer, _ = self.listener.accept()
            self.peer.setblocking(False)
            return
        try:
            self.peer.recv(1 << 16)
        except (BlockingIOError, OSError):
            pass

    def write(self, view, pos):
        try:
            return pos + self.peer.send(view[pos:pos + (1 << 16)])
        except BlockingIOError:
            return pos


def run(kind_of_line, data, corvane, term_type, limit):
    work = tempfile.mkdtemp(prefix="corvane-modem-bench-")
    line, listener, prog = None, None, None
    try:
        if kind_of_line == "pty":
            line = programs.Line()
            port_text = line.path + ":"
            feed = PtyFeed(line)
        else:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            port_text = "MODEM:"
            feed = TcpFeed(listener)
        with open(os.path.join(work, "corvane.def"), "wb") as f:
            f.write(defaults(port_text, term_type))
        prog = programs.Program("corvane", [corvane], work, ready="===Proceed...")
        prog.wait_started()
        if listener:
            # Without the dial-tone wait (S6=0): the peer writes from the moment it is
            # connected, and the time runs from there.
            os.write(prog.terminal, b"ATS6=0DT127.0.0.1:%d\r" % listener.getsockname()[1])
        return watch(prog, data, feed, limit)
    finally:
        if prog:
            prog.stop()
        if line:
            line.close()
        if feed and getattr(feed, "peer", None):
            feed.peer.close()
        if listener:
            listener.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corvane", default=os.path.join(here, "..", "build", "corvane"))
    # More than the display benchmark's 10 MB: at these speeds 10 MB take a fifth of a
    # second, too short for a steady ratio.
    parser.add_argument("--megabytes", type=float, default=50)
    parser.add_argument("--kind", choices=["plain", "ansi"], default="plain")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--limit", type=float, default=300)
    args = parser.parse_args()
    data, _ = corvane_bench.build_input(args.kind, int(args.megabytes * 1e6))
    term_type = "ANSI" if args.kind == "ansi" else "TTY"
    print("display through the line at 115200: %g MB of %s text, median of %d runs" % (args.megabytes, args.kind, args.runs))
    times = {"pty": [], "modem": []}
    for _ in range(args.runs):
        for line in ("pty", "modem"):
            seconds, cpu = run(line, data, args.corvane, term_type, args.limit)
            if seconds is None:
                print("  %-6s did not show the marker within %g s" % (line, args.limit))
                continue
            print("  %-6s %7.2f s  %6.2f MB/s  cpu %.2f s" % (line, seconds, len(data) / seconds / 1e6, cpu))
            times[line].append(seconds)
    if times["pty"] and times["modem"]:
        ratio = statistics.median(times["modem"]) / statistics.median(times["pty"])
        print("modem / pseudo-terminal: %.3f (%s)" % (ratio, "within 10%" if ratio <= 1.10 else "MORE than 10% slower"))


if __name__ == "__main__":
    main()
