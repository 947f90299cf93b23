"""capture: the display input of 10 MB shown by corvane while it is captured into a file,
beside the same input shown without a capture. The capture should cost nothing that
shows: every chunk goes to the file with one write before the next is read."""

import os
import shutil
import tempfile
import time

import measure
import programs


def _wait_for(prog, text, limit=10.0):
    """Reads the program's terminal until `text` has appeared in it."""
    seen, end = b"", time.monotonic() + limit
    while time.monotonic() < end:
        seen = (seen + prog.drain(0.2))[-4096:]
        if text in seen:
            return True
    return False


def _start_capture(prog, name):
    os.write(prog.terminal, b"\x1br")  # Alt-R
    if not _wait_for(prog, b"specification:"):
        raise RuntimeError("corvane did not show the file prompt")
    os.write(prog.terminal, name + b"\r")
    if not _wait_for(prog, b"Receiving"):
        raise RuntimeError("corvane did not start the capture")
    prog.drain(0.5)


def _run(corvane, data, marker, limit, capture):
    line = programs.Line()
    work = tempfile.mkdtemp(prefix="corvane-bench-")
    prog = None
    try:
        prog = programs.start("corvane", line, work, corvane, "TTY")
        prog.wait_started()
        if capture:
            _start_capture(prog, b"CAPTURE.TXT")
        tail = b""
        cpu0 = measure.cpu_seconds(prog.pid)
        start = time.monotonic()

        def shown(chunk):
            nonlocal tail
            found = marker in tail + chunk
            tail = (tail + chunk)[-len(marker):]
            return found

        if programs.flood(prog, line, data, shown, limit):
            seconds = time.monotonic() - start
            cpu = measure.cpu_seconds(prog.pid) - cpu0
            captured = os.path.getsize(os.path.join(work, "CAPTURE.TXT")) if capture else 0
            return seconds, cpu, captured
        return None, measure.cpu_seconds(prog.pid) - cpu0, 0
    finally:
        if prog:
            prog.stop()
        line.close()
        shutil.rmtree(work, ignore_errors=True)


def capture(corvane, data, marker, limit, rounds=5):
    print("capture: %d bytes of plain text shown by corvane, without and with a capture,"
          " %d rounds taken in turn (median)" % (len(data), rounds))
    results = {False: [], True: []}
    for _ in range(rounds):
        for on in (False, True):
            results[on].append(_run(corvane, data, marker, limit, on))
    print("%-18s %10s %10s %10s %14s" % ("run", "seconds", "MB/s", "CPU s", "captured MB"))
    for label, on in (("display only", False), ("display + capture", True)):
        done = sorted(r for r in results[on] if r[0] is not None)
        if len(done) < rounds:
            print("%-18s %10s" % (label, "%d of %d runs > %d s" % (rounds - len(done), rounds, limit)))
        if not done:
            continue
        seconds, cpu, captured = done[len(done) // 2]
        print("%-18s %10.2f %10.2f %10.2f %14.2f" % (label, seconds, len(data) / 1e6 / seconds, cpu,
                                                   captured / 1e6))
    print("(captured: the file's size when the marker was on the screen; the input is %d bytes"
          " up to the marker line)" % (len(data) - len(marker) - 2))
