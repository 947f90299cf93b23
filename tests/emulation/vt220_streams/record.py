#!/usr/bin/env python3
"""Records what a full-screen program sends to an 80x24 terminal, for the VT220 tests.

  record.py OUT TERM STEPS -- COMMAND...

Runs COMMAND on a pseudo-terminal of 80x24 with TERM set, waits until its output has
been quiet for a moment, then types each of STEPS (a Python literal: a list of strings)
the same way. OUT gets every byte it sent. A step of None stops the recording there
(what follows, such as a program's leaving, is not kept). With QUIET=seconds the
pause that counts as quiet is that long; a request for the device attributes
(ESC [ c, ESC [ 0 c) is answered as a VT100 with advanced video answers it; with CUTS=1, OUT.cuts gets the length of the
recording before each step, one a line: where the program waited for that key."""
import ast, fcntl, os, pty, select, struct, sys, termios, time

def main():
    out, term, steps = sys.argv[1], sys.argv[2], ast.literal_eval(sys.argv[3])
    command = sys.argv[sys.argv.index("--") + 1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8", COLUMNS="80", LINES="24",
                          MANWIDTH="80", PAGER="less", MANPAGER="less", LESSHISTFILE="-")
        os.environ.pop("TMUX", None)
        os.execvp(command[0], command)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    recorded = bytearray()

    pause = float(os.environ.get("QUIET", "0.6"))
    cuts = []

    def drain(quiet=pause, limit=20.0):
        start = last = time.monotonic()
        while time.monotonic() - last < quiet and time.monotonic() - start < limit:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return False
                if not data:
                    return False
                recorded.extend(data)
                for request in (b"\x1b[c", b"\x1b[0c"):
                    os.write(fd, b"\x1b[?1;2c" * data.count(request))
                last = time.monotonic()
        return True

    drain(quiet=max(pause, 1.0))
    for step in steps:
        cuts.append(len(recorded))
        if step is None:
            break
        os.write(fd, step.encode())
        if not drain():
            break
    with open(out, "wb") as f:
        f.write(recorded)
    if os.environ.get("CUTS"):
        with open(out + ".cuts", "w") as f:
            f.write("".join(f"{c}\n" for c in cuts))
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)

main()
