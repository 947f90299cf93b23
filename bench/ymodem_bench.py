#!/usr/bin/env python3
"""YMODEM, YMODEM-g and XMODEM-1K speed of corvane beside lrzsz, over pseudo-terminals.

  ymodem receive:  `sb` sends, corvane receives (=y)
  ymodem send:     corvane sends (=y), `rb` receives
  ymodem lrzsz:    `sb` to `rb` directly
  ymodem-g:        corvane to corvane (=g; lrzsz has no YMODEM-g)
  1k receive:      `sx -k` sends, corvane receives (=k)
  1k send:         corvane sends (=k), `rx -c` receives
  1k lrzsz:        `sx -k` to `rx -c` directly

corvane runs in build/batch_driver on the slave side of a pair, lrzsz behind socat on the
master side; corvane to corvane and lrzsz to lrzsz go over two pseudo-terminals joined by
socat. The cases run in turns, --runs times each; the table gives the median time, the
rate, and corvane's processor time per megabyte. Then corvane's peak resident size
receiving by YMODEM a small and a large file (it should not grow with the file).

  bench/ymodem_bench.py [--megabytes 16] [--runs 5] [--driver build/batch_driver]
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

LIMIT = 600
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pty_pair():
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave


def socat_on(fd, command, cwd):
    return subprocess.Popen(["socat", "-b", "8192", "FD:%d" % fd, "EXEC:" + command], cwd=cwd, pass_fds=(fd,),
                            stderr=subprocess.DEVNULL)


def fields(out):
    f = out.split()
    return float(f[f.index("cpu") + 1]), int(f[f.index("maxrss_kb") + 1])


def driver_against_lrzsz(driver, mode, name, letter, command, cwd, peer_cwd):
    master, slave = pty_pair()
    start = time.monotonic()
    peer = socat_on(master, command, peer_cwd)
    out = subprocess.run([driver, mode, os.ttyname(slave), name, letter], cwd=cwd, capture_output=True, text=True,
                         timeout=LIMIT)
    peer.wait(timeout=LIMIT)
    elapsed = time.monotonic() - start
    os.close(master)
    os.close(slave)
    if out.returncode != 0:
        sys.exit("corvane %s %s failed: %s %s" % (mode, letter, out.stdout, out.stderr))
    cpu, rss = fields(out.stdout)
    return elapsed, cpu, rss


def joined_ptys(cwd):
    a, b = os.path.join(cwd, "tty-a"), os.path.join(cwd, "tty-b")
    for p in (a, b):
        if os.path.lexists(p):
            os.unlink(p)
    proc = subprocess.Popen(["socat", "-b", "8192", "PTY,raw,echo=0,link=" + a, "PTY,raw,echo=0,link=" + b],
                            stderr=subprocess.DEVNULL)
    while not (os.path.exists(a) and os.path.exists(b)):
        time.sleep(0.01)
    return proc, a, b


def corvane_to_corvane(driver, cwd):
    proc, a, b = joined_ptys(cwd)
    start = time.monotonic()
    receiver = subprocess.Popen([driver, "receive", b, "A:IN", "G"], cwd=cwd, stdout=subprocess.PIPE, text=True)
    sender = subprocess.run([driver, "send", a, "A:OUT/SOURCE.BIN", "G"], cwd=cwd, capture_output=True, text=True,
                            timeout=LIMIT)
    out, _ = receiver.communicate(timeout=LIMIT)
    elapsed = time.monotonic() - start
    proc.kill()
    proc.wait()
    if sender.returncode != 0 or receiver.returncode != 0:
        sys.exit("corvane to corvane failed: %s %s" % (sender.stdout, out))
    return elapsed, fields(sender.stdout)[0] + fields(out)[0], fields(out)[1]


def lrzsz_to_lrzsz(sender_cmd, receiver_cmd, cwd, peer_cwd):
    proc, a, b = joined_ptys(cwd)
    start = time.monotonic()
    receiver = subprocess.Popen(["socat", "-b", "8192", "OPEN:" + b + ",raw,echo=0", "EXEC:" + receiver_cmd],
                                cwd=os.path.join(cwd, "in"), stderr=subprocess.DEVNULL)
    sender = subprocess.Popen(["socat", "-b", "8192", "OPEN:" + a + ",raw,echo=0", "EXEC:" + sender_cmd],
                              cwd=peer_cwd, stderr=subprocess.DEVNULL)
    sender.wait(timeout=LIMIT)
    receiver.wait(timeout=LIMIT)
    elapsed = time.monotonic() - start
    proc.kill()
    proc.wait()
    return elapsed, None, None


def clear(directory):
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--megabytes", type=float, default=16)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--driver", default=os.path.join(ROOT, "build", "batch_driver"))
    parser.add_argument("--rss-megabytes", default="1,64")
    args = parser.parse_args()
    size = int(args.megabytes * 1024 * 1024)
    data = os.urandom(size)
    with tempfile.TemporaryDirectory() as cwd:
        out, inn = os.path.join(cwd, "out"), os.path.join(cwd, "in")
        os.makedirs(out)
        with open(os.path.join(out, "source.bin"), "wb") as f:
            f.write(data)
        d = args.driver

        def check(path, padded):
            with open(path, "rb") as f:
                got = f.read()
            want = data + (b"\x1a" if padded == "sub" else b"\0") * ((-len(data)) % 128) if padded else data
            if got != want:
                sys.exit("wrong file at " + path)

        cases = [
            ("ymodem receive (sb -> corvane)", lambda: driver_against_lrzsz(d, "receive", "A:IN", "Y", "sb source.bin", cwd, out),
             lambda: check(os.path.join(inn, "source.bin"), None)),
            ("ymodem send (corvane -> rb)", lambda: driver_against_lrzsz(d, "send", "A:OUT/SOURCE.BIN", "Y", "rb", cwd, inn),
             lambda: check(os.path.join(inn, "source.bin"), None)),
            ("ymodem lrzsz (sb -> rb)", lambda: lrzsz_to_lrzsz("sb source.bin", "rb", cwd, out),
             lambda: check(os.path.join(inn, "source.bin"), None)),
            ("ymodem-g corvane -> corvane", lambda: corvane_to_corvane(d, cwd),
             lambda: check(os.path.join(inn, "source.bin"), None)),
            ("1k receive (sx -k -> corvane)", lambda: driver_against_lrzsz(d, "receive", "A:IN/GOT.BIN", "K", "sx -k source.bin", cwd, out),
             lambda: check(os.path.join(inn, "GOT.BIN"), "sub")),
            ("1k send (corvane -> rx -c)", lambda: driver_against_lrzsz(d, "send", "A:OUT/SOURCE.BIN", "K", "rx -c got.bin", cwd, inn),
             lambda: check(os.path.join(inn, "got.bin"), "nul")),
            ("1k lrzsz (sx -k -> rx -c)", lambda: lrzsz_to_lrzsz("sx -k source.bin", "rx -c got.bin", cwd, out),
             lambda: check(os.path.join(inn, "got.bin"), "sub")),
        ]
        results = {name: [] for name, _, _ in cases}
        for run in range(args.runs):
            for name, go, verify in cases:
                clear(inn)
                results[name].append(go())
                verify()
            print("run %d of %d done" % (run + 1, args.runs), file=sys.stderr, flush=True)
        mb = size / (1024 * 1024)
        print("%.0f MB random file, median of %d runs in turns" % (mb, args.runs))
        print("%-32s %9s %10s %12s" % ("case", "seconds", "MB/s", "cpu s/MB"))
        for name, _, _ in cases:
            times = [r[0] for r in results[name]]
            cpus = [r[1] for r in results[name] if r[1] is not None]
            t = statistics.median(times)
            cpu = "%.4f" % (statistics.median(cpus) / mb) if cpus else "-"
            print("%-32s %9.2f %10.2f %12s" % (name, t, mb / t, cpu))
        print("peak RSS of corvane receiving by YMODEM from sb:")
        for megabytes in [float(m) for m in args.rss_megabytes.split(",")]:
            with open(os.path.join(out, "rss.bin"), "wb") as f:
                f.write(os.urandom(int(megabytes * 1024 * 1024)))
            clear(inn)
            _, _, rss = driver_against_lrzsz(d, "receive", "A:IN", "Y", "sb rss.bin", cwd, out)
            print("  %5.0f MB file: %d kB" % (megabytes, rss))


if __name__ == "__main__":
    main()
