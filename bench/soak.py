#!/usr/bin/python3
"""Soak benchmark: a long hostile stream down the line into the real program.

    python3 bench/soak.py --corvane build/corvane [--megabytes 50] [--seed 1]

corvane runs with its terminal on a pseudo-terminal of 80x25 that this script holds
and reads (TERM=xterm), and its line on a second pseudo-terminal whose master this
script floods with random bytes and escape sequences with absurd parameters (numbers
of hundreds of digits, thousands of parameters, unterminated strings, VT52 cursor
addresses off the screen), as fast as the line takes them and the program's XOFF
allows (what the program sends back otherwise is dropped). Meanwhile it types random
keys (text, Enter, Backspace, the arrows, Alt-E, Alt-O) and resizes the terminal.

Reported: resident memory over time, processor time, the longest time the program
left the line unread and its terminal without output while the flood ran (a stall),
that Home still shows the command summary and Alt-X still ends the program, and that
the terminal's mode afterwards is the one it had before.
Goals: RSS flat within 1 MB after the first tenth of the run, no stall over 100 ms.
Standard library only; not part of the test run.
"""

import argparse
import fcntl
import os
import random
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

import programs

ROWS, COLUMNS = 25, 80


KEYS = [b"a", b"Z", b"7", b" ", b"\r", b"\x7f", b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D",
        b"\x1be", b"\x1bo"]
SIZES = [(25, 80), (30, 100), (20, 60), (50, 132), (24, 80), (10, 30)]
STALL_GOAL = 0.100
RSS_GOAL_KB = 1024


def number(rng):
    return rng.choice([str(rng.randrange(10 ** rng.randrange(1, 12))), "9" * rng.randrange(100, 400),
                       "0" * 300 + "1", "-1", "65536", "32768", ""])


def hostile_piece(rng):
    """One stretch of the flood: random bytes, or a sequence made to break parsers."""
    kind = rng.randrange(12)
    if kind == 0:
        return bytes(rng.getrandbits(8) for _ in range(rng.randrange(1, 200)))
    if kind == 1:
        return b"\x1b[" + ";".join(number(rng) for _ in range(rng.randrange(1, 40))).encode() + \
            bytes([rng.choice(b"ABCDHJKfmhlnrsuM@PLXZ`dgi")])
    if kind == 2:
        return b"\x1b[" + b";" * rng.randrange(100, 5000) + b"m"
    if kind == 3:
        return b"\x1b[?" + number(rng).encode() + rng.choice([b"h", b"l"])
    if kind == 4:
        return b"\x1bY" + bytes([rng.getrandbits(8), rng.getrandbits(8)])
    if kind == 5:  # strings never terminated, or terminated late
        return rng.choice([b"\x1b]", b"\x1bP", b"\x1b_", b"\x1b^", b"\x1bk"]) + \
            bytes(rng.randrange(32, 127) for _ in range(rng.randrange(1, 3000))) + rng.choice([b"", b"\x07", b"\x1b\\"])
    if kind == 6:
        return b"\x1b" * rng.randrange(1, 50)
    if kind == 7:
        return b"\x1b(" + bytes([rng.getrandbits(8)]) + b"\x1b)" + bytes([rng.getrandbits(8)])
    if kind == 8:
        return b"\x1b[" + number(rng).encode() + b";" + number(rng).encode() + b"r"
    if kind == 9:
        return b"\x1b[" + b"1" * rng.randrange(256, 2000)
    if kind == 10:
        return bytes([rng.choice(b"\r\n\b\t\x07\x0c\x00\x0e\x0f\x1a\x7f")]) * rng.randrange(1, 30)
    return b"text " * rng.randrange(1, 20)


def chunk_pool(rng, count=64, size=65536):
    pool = []
    for _ in range(count):
        chunk = bytearray()
        while len(chunk) < size:
            chunk += hostile_piece(rng)
        # XON and XOFF are the line's flow control, not content: a stray XOFF would stop
        # the program's output, its XON included, and both ends would wait for ever.
        pool.append(bytes(chunk).replace(b"\x11", b"").replace(b"\x13", b""))
    return pool


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return None


class Soak:
    def __init__(self, corvane, megabytes, seed):
        self.rng = random.Random(seed)
        self.total = megabytes * 1024 * 1024
        self.dir = tempfile.TemporaryDirectory(prefix="corvane-soak-")
        self.line_master, self.line_slave = os.openpty()
        line_path = os.ttyname(self.line_slave)
        attrs = termios.tcgetattr(self.line_slave)
        attrs[0] = attrs[1] = attrs[3] = 0
        termios.tcsetattr(self.line_slave, termios.TCSANOW, attrs)
        os.set_blocking(self.line_master, False)
        with open(os.path.join(self.dir.name, "corvane.def"), "wb") as f:
            f.write(programs.defaults_file(line_path, term_type="ANSI", baud=9600))

        self.term_master, self.term_slave = os.openpty()
        self.resize(ROWS, COLUMNS)
        self.mode_before = termios.tcgetattr(self.term_slave)
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", HOME=self.dir.name)
        slave = self.term_slave

        def own_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([corvane], cwd=self.dir.name, env=env, stdin=slave, stdout=slave,
                                        stderr=slave, preexec_fn=own_terminal, close_fds=True)
        os.set_blocking(self.term_master, False)
        self.output = bytearray()  # the program's terminal output not yet looked at
        self.output_lock = threading.Lock()
        self.last_output = time.monotonic()
        self.flooding = False
        self.longest_output_gap = 0.0
        self.stop = False
        self.reader = threading.Thread(target=self.read_terminal, daemon=True)
        self.reader.start()

    def resize(self, rows, columns):
        fcntl.ioctl(self.term_master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def read_terminal(self):
        while not self.stop:
            ready, _, _ = select.select([self.term_master], [], [], 0.01)
            now = time.monotonic()
            if ready:
                try:
                    data = os.read(self.term_master, 65536)
                except OSError:
                    return
                if data:
                    if self.flooding:
                        self.longest_output_gap = max(self.longest_output_gap, now - self.last_output)
                    self.last_output = now
                    with self.output_lock:
                        self.output += data
                        del self.output[:-200000]

    def wait_for(self, text, limit):
        """Seconds until `text` appears in the terminal output from now on, or None."""
        start = time.monotonic()
        with self.output_lock:
            self.output.clear()
        while time.monotonic() - start < limit:
            with self.output_lock:
                if text in self.output:
                    return time.monotonic() - start
            time.sleep(0.005)
        return None

    def type(self, data):
        os.write(self.term_master, data)

    def flood(self):
        pool = chunk_pool(self.rng)
        sent, offset, chunk = 0, 0, pool[0]
        last_intake = time.monotonic()
        longest_intake_gap = 0.0
        samples = []
        started = time.monotonic()
        next_sample = started
        next_chaos = started
        self.flooding = True
        self.last_output = started
        cpu_start = cpu_seconds(self.process.pid)
        held, xoffs = False, 0
        while sent < self.total and self.process.poll() is None:
            now = time.monotonic()
            if now >= next_sample:
                samples.append((now - started, rss_kb(self.process.pid), sent))
                if len(samples) % 10 == 0:
                    print("  %.0f s: %.1f MB sent, RSS %s kB" % (now - started, sent / 1048576, samples[-1][1]),
                          file=sys.stderr, flush=True)
                next_sample += 1.0
            if now >= next_chaos:
                if self.rng.randrange(10) == 0:
                    rows, columns = self.rng.choice(SIZES)
                    self.resize(rows, columns)
                else:
                    self.type(self.rng.choice(KEYS))
                next_chaos = now + self.rng.uniform(0.01, 0.2)
            _, writable, _ = select.select([], [] if held else [self.line_master], [], 0.005)
            if held:
                last_intake = time.monotonic()  # held back by XOFF: not the program's stall
            if writable:
                try:
                    n = os.write(self.line_master, chunk[offset:offset + 16384])
                except BlockingIOError:
                    n = 0
                if n > 0:
                    now = time.monotonic()
                    longest_intake_gap = max(longest_intake_gap, now - last_intake)
                    last_intake = now
                    sent += n
                    offset += n
                    if offset >= len(chunk):
                        chunk, offset = self.rng.choice(pool), 0
            try:
                while True:
                    back = os.read(self.line_master, 65536)
                    if not back:
                        break
                    # The program's flow control is honoured, the rest (answers) dropped.
                    stop, go = back.rfind(b"\x13"), back.rfind(b"\x11")
                    if stop > go:
                        held, xoffs = True, xoffs + 1
                    elif go > stop:
                        held = False
            except (BlockingIOError, OSError):
                pass
        self.flooding = False
        elapsed = time.monotonic() - started
        samples.append((elapsed, rss_kb(self.process.pid), sent))
        cpu_end = cpu_seconds(self.process.pid)
        cpu = cpu_end - cpu_start if cpu_start is not None and cpu_end is not None else None
        self.xoffs = xoffs
        return sent, elapsed, cpu, samples, longest_intake_gap

    def finish(self):
        self.resize(ROWS, COLUMNS)
        time.sleep(1.0)
        home = self.wait_after(b"\x1b[H", b"SUMMARY", 10)
        self.type(b"\x1b")
        time.sleep(0.5)
        alt_x = self.wait_after(b"\x1bx", b"(y/n)?", 10)
        ended = None
        if alt_x is not None:
            self.type(b"y")
            try:
                self.process.wait(10)
                ended = self.process.returncode
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        restored = termios.tcgetattr(self.term_slave) == self.mode_before
        self.stop = True
        self.reader.join()
        return home, alt_x, ended, restored

    def wait_after(self, keys, text, limit):
        with self.output_lock:
            self.output.clear()
        start = time.monotonic()
        self.type(keys)
        while time.monotonic() - start < limit:
            with self.output_lock:
                if text in self.output:
                    return time.monotonic() - start
            time.sleep(0.005)
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corvane", required=True)
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    soak = Soak(os.path.abspath(args.corvane), args.megabytes, args.seed)
    if soak.wait_for(b"Proceed", 10) is None:
        print("soak: the program did not start")
        return 1
    time.sleep(1.0)
    sent, elapsed, cpu, samples, intake_gap = soak.flood()
    alive = soak.process.poll() is None
    home, alt_x, ended, restored = soak.finish() if alive else (None, None, soak.process.returncode, None)

    print("soak: %.1f MB in %.1f s (%.2f MB/s), processor %s" %
          (sent / 1048576, elapsed, sent / 1048576 / elapsed if elapsed else 0,
           "%.1f s (%.0f%%)" % (cpu, 100 * cpu / elapsed) if cpu is not None else "unknown"))
    print("RSS over time (s, kB, MB sent):")
    shown = samples[::max(1, len(samples) // 20)]
    if shown[-1] is not samples[-1]:
        shown.append(samples[-1])
    for t, rss, n in shown:
        print("  %6.1f  %7s  %6.1f" % (t, rss, n / 1048576))
    settled = [rss for t, rss, _ in samples if t >= elapsed / 10 and rss is not None]
    growth = max(settled) - min(settled) if settled else None
    print("RSS after the first tenth: %s kB from lowest to highest (goal: within %d kB)" % (growth, RSS_GOAL_KB))
    print("XOFF received %d times (honoured)" % soak.xoffs)
    print("longest time the line was left unread (not under XOFF): %.0f ms; longest time without terminal output: %.0f ms "
          "(goal: no stall over %.0f ms)" % (1000 * intake_gap, 1000 * soak.longest_output_gap, 1000 * STALL_GOAL))
    print("still running after the flood: %s" % ("yes" if alive else "NO (exit %s)" % ended))
    print("Home answered: %s" % ("in %.0f ms" % (1000 * home) if home is not None else "NO"))
    print("Alt-X answered: %s; program ended: %s" %
          ("in %.0f ms" % (1000 * alt_x) if alt_x is not None else "NO",
           "exit %s" % ended if ended is not None else "NO"))
    print("terminal mode restored: %s" % ("yes" if restored else "NO"))
    goals = [alive, home is not None, alt_x is not None, ended == 0, restored,
             growth is not None and growth <= RSS_GOAL_KB,
             intake_gap <= STALL_GOAL, soak.longest_output_gap <= STALL_GOAL]
    print("soak: %s" % ("all goals met" if all(goals) else "GOALS MISSED"))
    return 0 if all(goals) else 1


if __name__ == "__main__":
    sys.exit(main())
