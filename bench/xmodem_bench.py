#!/usr/bin/env python3
"""XMODEM speed of corvane beside lrzsz, over a pseudo-terminal pair at full speed.

  receive: `sx -X` sends a file, corvane's receiver takes it
  send:    corvane's sender sends the file, `rx -X` takes it
  lrzsz:   `sx -X` to `rx -X` directly

corvane's transfer runs in build/xmodem_driver on the slave side; the lrzsz end runs
behind socat on the master side (lrzsz on a terminal drops its last byte at exit). For
lrzsz alone both ends are behind socat, on the master and on the slave. Each case runs
--runs times; the table shows the best time, the ratio of corvane's time to lrzsz's
(below 1 means corvane is faster) and the processor seconds corvane used. Then corvane
waits for a sender that never comes, and its processor time and wake-ups are counted.

  bench/xmodem_bench.py [--megabytes 4] [--runs 3] [--driver build/xmodem_driver]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import tty

LIMIT = 120  # seconds for one transfer
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pty_pair():
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave


def socat_on(fd, command, cwd):
    return subprocess.Popen(["socat", "-b", "8192", "FD:%d" % fd, "EXEC:" + command], cwd=cwd, pass_fds=(fd,),
                            stderr=subprocess.DEVNULL)


def run_driver(driver, mode, name, command, cwd):
    master, slave = pty_pair()
    device = os.ttyname(slave)
    start = time.monotonic()
    peer = socat_on(master, command, cwd)
    try:
        out = subprocess.run([driver, mode, device, name], cwd=cwd, capture_output=True, text=True, timeout=LIMIT)
        peer.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        peer.kill()
        sys.exit("corvane %s: no end after %d seconds" % (mode, LIMIT))
    elapsed = time.monotonic() - start
    os.close(master)
    os.close(slave)
    if out.returncode != 0:
        sys.exit("corvane %s failed: %s %s" % (mode, out.stdout, out.stderr))
    fields = out.stdout.split()
    return elapsed, float(fields[fields.index("cpu") + 1])


def run_lrzsz(cwd):
    master, slave = pty_pair()
    start = time.monotonic()
    receiver = socat_on(slave, "rx -X -b lrzsz.out", cwd)
    sender = socat_on(master, "sx -X source.bin", cwd)
    try:
        sender.wait(timeout=LIMIT)
        receiver.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        sender.kill()
        receiver.kill()
        sys.exit("sx -X to rx -X: no end after %d seconds" % LIMIT)
    elapsed = time.monotonic() - start
    os.close(master)
    os.close(slave)
    return elapsed


def same_blocks(path, data, filler):
    with open(path, "rb") as f:
        got = f.read()
    pad = (-len(data)) % 128
    return got == data + filler * pad


def idle_cost(driver, cwd, seconds):
    """corvane holding for a sender that never comes: processor time and wake-ups."""
    master, slave = pty_pair()
    proc = subprocess.Popen([driver, "receive", os.ttyname(slave), "idle.bin"], cwd=cwd, stdout=subprocess.DEVNULL)
    time.sleep(1)
    def sample():
        with open("/proc/%d/stat" % proc.pid) as f:
            parts = f.read().rsplit(")", 1)[1].split()
        ticks = int(parts[11]) + int(parts[12])
        switches = 0
        with open("/proc/%d/status" % proc.pid) as f:
            for line in f:
                if "ctxt_switches" in line:
                    switches += int(line.split()[1])
        return ticks, switches
    t0, s0 = sample()
    time.sleep(seconds)
    t1, s1 = sample()
    proc.kill()
    proc.wait()
    os.close(master)
    os.close(slave)
    return (t1 - t0) / os.sysconf("SC_CLK_TCK"), s1 - s0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--megabytes", type=float, default=4)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--driver", default=os.path.join(ROOT, "build", "xmodem_driver"))
    args = parser.parse_args()
    data = os.urandom(int(args.megabytes * 1024 * 1024))
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "source.bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(cwd, "SEND.BIN"), "wb") as f:
            f.write(data)
        best = {"receive": (1e9, 0), "send": (1e9, 0), "lrzsz": (1e9, 0)}
        for run in range(args.runs):
            print("run %d" % (run + 1), file=sys.stderr, flush=True)
            r = run_driver(args.driver, "receive", "RECV.BIN", "sx -X source.bin", cwd)
            if not same_blocks(os.path.join(cwd, "RECV.BIN"), data, b"\x1a"):
                sys.exit("corvane received a different file")
            best["receive"] = min(best["receive"], r)
            s = run_driver(args.driver, "send", "SEND.BIN", "rx -X -b rx.out", cwd)
            if not same_blocks(os.path.join(cwd, "rx.out"), data, b"\0"):
                sys.exit("rx received a different file from corvane")
            os.remove(os.path.join(cwd, "rx.out"))
            best["send"] = min(best["send"], s)
            l = run_lrzsz(cwd)
            if not same_blocks(os.path.join(cwd, "lrzsz.out"), data, b"\x1a"):
                sys.exit("rx received a different file from sx")
            os.remove(os.path.join(cwd, "lrzsz.out"))
            best["lrzsz"] = min(best["lrzsz"], (l, 0))
        base = best["lrzsz"][0]
        print("%.1f MB by XMODEM over a pseudo-terminal pair, best of %d runs" % (args.megabytes, args.runs))
        print("%-28s %9s %9s %11s %9s" % ("case", "seconds", "MB/s", "vs lrzsz", "cpu s"))
        rows = [("sx -X -> corvane", best["receive"]), ("corvane -> rx -X", best["send"]), ("sx -X -> rx -X", best["lrzsz"])]
        for name, (secs, cpu) in rows:
            print("%-28s %9.2f %9.2f %11.2f %9s" % (name, secs, args.megabytes / secs, secs / base,
                                                   "%.2f" % cpu if cpu else "-"))
        cpu, switches = idle_cost(args.driver, cwd, args.idle_seconds)
        print("corvane holding for a sender for %.0f s: %.2f cpu s, %d context switches" %
              (args.idle_seconds, cpu, switches))


if __name__ == "__main__":
    main()
