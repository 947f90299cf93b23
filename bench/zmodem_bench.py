#!/usr/bin/env python3
"""ZMODEM speed of corvane beside lrzsz, over a pseudo-terminal pair at full speed.

  receive: `sz` sends a file, corvane's receiver takes it
  send:    corvane's sender sends the file, `rz` takes it
  lrzsz:   `sz` to `rz` directly, on the same kind of link

corvane's transfer runs in build/zmodem_driver on the slave side; the lrzsz end runs
behind socat on the master side (lrzsz on a terminal drops its last bytes at exit). For
lrzsz alone both ends are behind socat, on the master and on the slave. The three cases
run in turns, --runs times; the table shows the median time, the ratio of corvane's
median to lrzsz's (below 1: corvane is faster) and corvane's processor time per MB. Then
corvane's peak resident memory receiving and sending files of 1 and 64 MB.

  bench/zmodem_bench.py [--megabytes 16] [--runs 5] [--driver build/zmodem_driver]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import tty

LIMIT = 300  # seconds for one transfer
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pty_pair():
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave


def socat_on(fd, command, cwd):
    return subprocess.Popen(["socat", "-b", "65536", "FD:%d" % fd, "EXEC:" + command], cwd=cwd, pass_fds=(fd,),
                            stderr=subprocess.DEVNULL)


def run_driver(driver, mode, name, command, cwd, peer_cwd):
    master, slave = pty_pair()
    device = os.ttyname(slave)
    start = time.monotonic()
    peer = socat_on(master, command, peer_cwd)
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
    return elapsed, float(fields[fields.index("cpu") + 1]), int(fields[fields.index("maxrss") + 1])


def run_lrzsz(src, dst):
    master, slave = pty_pair()
    start = time.monotonic()
    receiver = socat_on(slave, "rz -q -y", dst)
    sender = socat_on(master, "sz -q data.bin", src)
    try:
        sender.wait(timeout=LIMIT)
        receiver.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        sender.kill()
        receiver.kill()
        sys.exit("sz to rz: no end after %d seconds" % LIMIT)
    elapsed = time.monotonic() - start
    os.close(master)
    os.close(slave)
    return elapsed


def same(path, data):
    with open(path, "rb") as f:
        return f.read() == data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--megabytes", type=float, default=16)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--driver", default=os.path.join(ROOT, "build", "zmodem_driver"))
    args = parser.parse_args()
    megabytes = args.megabytes
    data = os.urandom(int(megabytes * 1024 * 1024))
    with tempfile.TemporaryDirectory() as top:
        far, here = os.path.join(top, "far"), os.path.join(top, "here")
        os.mkdir(far)
        os.mkdir(here)
        with open(os.path.join(far, "data.bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(here, "out.bin"), "wb") as f:
            f.write(data)
        times = {"receive": [], "send": [], "lrzsz": []}
        cpu = {"receive": [], "send": []}
        for run in range(args.runs):
            print("run %d" % (run + 1), file=sys.stderr, flush=True)
            t, c, _ = run_driver(args.driver, "receive", "", "sz -q data.bin", here, far)
            if not same(os.path.join(here, "data.bin"), data):
                sys.exit("corvane received a different file")
            os.remove(os.path.join(here, "data.bin"))
            times["receive"].append(t)
            cpu["receive"].append(c)
            t, c, _ = run_driver(args.driver, "send", "OUT.BIN", "rz -q -y", here, far)
            if not same(os.path.join(far, "out.bin"), data):
                sys.exit("rz received a different file from corvane")
            os.remove(os.path.join(far, "out.bin"))
            times["send"].append(t)
            cpu["send"].append(c)
            os.mkdir(os.path.join(top, "lrzsz"))
            times["lrzsz"].append(run_lrzsz(far, os.path.join(top, "lrzsz")))
            if not same(os.path.join(top, "lrzsz", "data.bin"), data):
                sys.exit("rz received a different file from sz")
            shutil.rmtree(os.path.join(top, "lrzsz"))
        lrzsz = statistics.median(times["lrzsz"])
        print("%g MB, medians of %d runs" % (megabytes, args.runs))
        print("%-8s %9s %7s %12s" % ("case", "seconds", "ratio", "cpu s/MB"))
        for case in ("receive", "send", "lrzsz"):
            m = statistics.median(times[case])
            per_mb = "%12.4f" % (statistics.median(cpu[case]) / megabytes) if case in cpu else "%12s" % "-"
            print("%-8s %9.3f %7.2f %s" % (case, m, m / lrzsz, per_mb))
        print("peak resident memory (kB)")
        for size in (1, 64):
            blob = os.urandom(size * 1024 * 1024)
            with open(os.path.join(far, "data.bin"), "wb") as f:
                f.write(blob)
            with open(os.path.join(here, "out.bin"), "wb") as f:
                f.write(blob)
            _, _, rss_r = run_driver(args.driver, "receive", "", "sz -q data.bin", here, far)
            os.remove(os.path.join(here, "data.bin"))
            _, _, rss_s = run_driver(args.driver, "send", "OUT.BIN", "rz -q -y", here, far)
            os.remove(os.path.join(far, "out.bin"))
            print("%3d MB   receive %7d   send %7d" % (size, rss_r, rss_s))


if __name__ == "__main__":
    main()
