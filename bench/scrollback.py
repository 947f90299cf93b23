"""scrollback: plain text received with the scrollback on (10,000 rows, the default)
beside the same text with it off (--scrollback 0): in process through the incoming path
alone (bench/incoming_throughput, on one processor), and shown by the whole program.
The goal: with it on, no more than 10% dearer in processor time."""

import os
import shutil
import subprocess
import tempfile
import time

import measure
import programs


def _in_process(tool, data, rounds):
    """Fastest ms of processor time per MB, off and on, the runs taken in turn."""
    work = tempfile.mkdtemp(prefix="corvane-scrollback-")
    try:
        path = os.path.join(work, "plain")
        with open(path, "wb") as f:
            f.write(data)
        best = {}
        for _ in range(rounds):
            for rows in ("0", "10000"):
                out = subprocess.run(["taskset", "-c", "0", tool, "--runs", "3", "--scrollback", rows,
                                      "tty=" + path], check=True, capture_output=True, text=True).stdout
                fastest = float(out.split()[2])
                best[rows] = min(best.get(rows, fastest), fastest)
        return best["0"], best["10000"]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _shown(corvane, data, marker, limit, options):
    line = programs.Line()
    work = tempfile.mkdtemp(prefix="corvane-bench-")
    prog = None
    try:
        prog = programs.start("corvane", line, work, corvane, "TTY", options=options)
        prog.wait_started()
        tail = b""
        cpu0 = measure.cpu_seconds(prog.pid)
        start = time.monotonic()

        def shown(chunk):
            nonlocal tail
            found = marker in tail + chunk
            tail = (tail + chunk)[-len(marker):]
            return found

        if programs.flood(prog, line, data, shown, limit):
            return time.monotonic() - start, measure.cpu_seconds(prog.pid) - cpu0
        return None
    finally:
        if prog:
            prog.stop()
        line.close()
        shutil.rmtree(work, ignore_errors=True)


def scrollback(corvane, tool, data, marker, limit, rounds=9):
    print("scrollback: %d bytes of plain text, the scrollback off (--scrollback 0) and on"
          " (10000 rows)" % len(data))
    if os.access(tool, os.X_OK):
        off, on = _in_process(tool, data, rounds)
        print("  incoming path alone, fastest ms of processor time per MB: off %.2f, on %.2f (%.3fx)"
              % (off, on, on / off))
    else:
        print("  incoming path alone: %s is not there (scripts/build --target incoming_throughput)" % tool)
    results = {(): [], ("--scrollback", "0"): []}
    for _ in range(rounds):
        for options in (("--scrollback", "0"), ()):
            r = _shown(corvane, data, marker, limit, options)
            if r:
                results[options].append(r)
    medians = {}
    for options, runs in results.items():
        if runs:
            runs.sort(key=lambda r: r[1])
            medians[options] = runs[len(runs) // 2]
    if len(medians) == 2:
        off, on = medians[("--scrollback", "0")], medians[()]
        print("  the whole program, median of %d: off %.2f s, %.3f CPU s; on %.2f s, %.3f CPU s (%.3fx CPU)"
              % (rounds, off[0], off[1], on[0], on[1], on[1] / off[1]))
        print("  with it on within 1.1x of off: %s" % ("yes" if on[1] <= 1.1 * off[1] else "NO"))
