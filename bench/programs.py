"""The programs under measurement: corvane and its peers, each started with its own
terminal on a pseudo-terminal that the benchmark holds (80x25, TERM=xterm) and its
serial line on a second pseudo-terminal whose master the benchmark holds."""

BAUD = 115200

import fcntl
import os
import select
import shutil
import signal
import struct
import termios
import time

import measure

ROWS, COLUMNS = 25, 80

FACTORY = [
    ("Baud rate", "300"), ("Parity", "E"), ("Data bits", "7"), ("Stop bits", "1"),
    ("Echo", "N"), ("Messages", "N"), ("Strip #1", "0"), ("Replace #1", "0"),
    ("Strip #2", "0"), ("Replace #2", "0"), ("Strip #3", "0"), ("Replace #3", "0"),
    ("Pacing p=", ""), ("Logged drive", "B:"), ("Margin width", "70"),
    ("Screendump file", "B:SCRNDUMP.CVN"), ("Redial delay", "20"),
    ("Connect prompt", "CONNECT"), ("Line 25 help", "Y"), ("Foreground", "7"),
    ("Background", "0"), ("High inten.", "15"), ("Print port", "LPT1:"),
    ("Print init.", ""), ("Print width", "80"), ("Comm. port", "COM1:"),
    ("Comm. init.", ",CS,DS"), ("Modem init.", ""), ("C/R subst.", "}"),
    ("Term. type", "TTY"),
]


def defaults_file(device, term_type="TTY", baud=BAUD):
    """corvane.def with the line on `device` at `baud`,N,8,1."""
    values = dict(FACTORY)
    values.update({"Comm. port": device + ":", "Baud rate": str(baud), "Parity": "N",
                   "Data bits": "8", "Stop bits": "1", "Term. type": term_type})
    lines = ['"INITIALIII"'] + ['"%s","%s"' % (label, values[label]) for label, _ in FACTORY]
    lines.append('"INITIALIII"')
    return ("\r\n".join(lines) + "\r\n").encode("ascii") + b"\x1a"


class Line:
    """A quiet serial line: a pseudo-terminal whose slave the program opens by name."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        # Raw until the program sets it up itself, so nothing is echoed back meanwhile.
        attrs = termios.tcgetattr(self.slave)
        attrs[0] = attrs[1] = attrs[3] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class Program:
    """A program running with its own terminal on a pseudo-terminal of 80x25."""

    def __init__(self, name, argv, cwd, env_extra=None, ready=None):
        self.name = name
        self.ready = ready.encode() if isinstance(ready, str) else ready
        self.ready_seconds = None  # from the fork until the ready text was shown
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm",
               "LANG": "C.UTF-8", "HOME": cwd}
        env.update(env_extra or {})
        self.forked = time.monotonic()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        os.set_blocking(master, False)
        self.pid = pid
        self.terminal = master
        self.output = bytearray()

    def drain(self, timeout=0.0):
        """Reads what the program wrote to its terminal; returns the bytes read."""
        got = bytearray()
        ready, _, _ = select.select([self.terminal], [], [], timeout)
        while ready:
            try:
                chunk = os.read(self.terminal, 1 << 16)
            except (BlockingIOError, OSError):
                break
            if not chunk:
                break
            got += chunk
            ready, _, _ = select.select([self.terminal], [], [], 0)
        return bytes(got)

    def wait_started(self, limit=10.0, settle=1.0):
        """Waits for the program's ready text, then until it has been quiet `settle` s."""
        deadline = time.monotonic() + limit
        seen = bytearray()
        while self.ready not in seen:
            if time.monotonic() > deadline:
                raise RuntimeError("%s did not start; its terminal shows: %r"
                                   % (self.name, bytes(seen[-400:])))
            seen += self.drain(0.05)
        self.ready_seconds = time.monotonic() - self.forked
        if settle <= 0:
            return
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < settle:
            if self.drain(0.05):
                quiet_since = time.monotonic()
            if time.monotonic() > deadline + settle:
                break

    def stop(self):
        # GNU screen's server is a child of the program: it is ended with it.
        family = [p for p in measure.tree(self.pid) if p != self.pid]
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                break
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                self.drain(0.02)
                done, _ = os.waitpid(self.pid, os.WNOHANG)
                if done:
                    self._end(family)
                    return
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        self._end(family)

    def _end(self, family):
        for p in family:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        os.close(self.terminal)


def flood(prog, line, data, shown, limit):
    """Writes `data` into the line whenever the pseudo-terminal takes more (ignoring
    XOFF/XON: what the program sends back is read and dropped) and hands every chunk the
    program writes to its terminal to `shown`, until `shown` answers True (then True) or
    `limit` seconds have gone (then False)."""
    view = memoryview(data)
    pos, start = 0, time.monotonic()
    while time.monotonic() - start < limit:
        writers = [line.master] if pos < len(data) else []
        r, w, _ = select.select([prog.terminal, line.master], writers, [], 1.0)
        if line.master in r:
            try:
                os.read(line.master, 1 << 16)
            except (BlockingIOError, OSError):
                pass
        if prog.terminal in r:
            try:
                chunk = os.read(prog.terminal, 1 << 16)
            except (BlockingIOError, OSError):
                chunk = b""
            if shown(chunk):
                return True
        if w:
            try:
                pos += os.write(line.master, view[pos:pos + (1 << 16)])
            except BlockingIOError:
                pass
    return False


def start(name, line, workdir, corvane, term_type="TTY", wrapper=(), options=()):
    """Starts program `name` in `workdir` on `line`; `wrapper` (a command and its
    arguments, such as valgrind's) runs corvane, with `options` after its name."""
    os.makedirs(workdir, exist_ok=True)
    baud = str(BAUD)
    if name == "corvane":
        with open(os.path.join(workdir, "corvane.def"), "wb") as f:
            f.write(defaults_file(line.path, term_type))
        return Program(name, list(wrapper) + [corvane] + list(options), workdir, ready="===Proceed...")
    if name == "picocom":
        return Program(name, ["picocom", "-b", baud, "-f", "n", "-r", "-l", line.path],
                       workdir, ready="Terminal ready")
    if name == "minicom":
        # A configuration of its own in a temporary home: no modem init, no hardware flow.
        with open(os.path.join(workdir, ".minirc.dfl"), "w") as f:
            f.write("pu rtscts           No\npu xonxoff          No\n"
                    "pu minit            \npu mreset           \n")
        return Program(name, ["minicom", "-o", "-D", line.path, "-b", baud], workdir,
                       ready="Press CTRL-A Z")
    if name == "kermit":
        script = os.path.join(workdir, "connect.ksc")
        with open(script, "w") as f:
            f.write("set line %s\nset speed %s\nset carrier-watch off\nset flow none\n"
                    "set parity none\nset terminal bytesize 8\nset command bytesize 8\n"
                    "set terminal character-set cp437 utf8\nconnect\n" % (line.path, baud))
        return Program(name, ["kermit", script, "-Y", "-H"], workdir, ready="Connecting to")
    if name == "tio":
        return Program(name, ["tio", "-b", baud, "-d", "8", "-f", "none", "-s", "1", "-p", "none",
                              line.path], workdir, ready="Connected")
    if name == "screen":
        # Its own socket directory and configuration in the temporary home; the first
        # screen is the cleared window.
        sockets = os.path.join(workdir, "screen-sockets")
        os.makedirs(sockets, mode=0o700, exist_ok=True)
        with open(os.path.join(workdir, ".screenrc"), "w") as f:
            f.write("startup_message off\n")
        return Program(name, ["screen", "-S", "bench", line.path, "%s,cs8,-parenb,-cstopb,-ixon,-ixoff" % baud],
                       workdir, env_extra={"SCREENDIR": sockets}, ready=b"\x1b[H\x1b[2J")
    raise ValueError(name)


def available(name):
    return shutil.which(name) is not None
