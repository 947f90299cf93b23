"""Process figures from /proc: processor time, context switches and peak resident memory
of a process and all of its descendants."""

import os

TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    # The command name may hold spaces and parentheses: fields start after the last ')'.
    return text[text.rindex(")") + 2:].split()


def tree(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            parent = int(_stat_fields(int(entry))[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def _tasks(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except OSError:
        return []


def _run_nanoseconds(pid):
    """Time on a processor of all threads of `pid` in ns (schedstat), or None when the
    kernel does not keep it."""
    total = 0
    for t in _tasks(pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            return None
        except (OSError, ValueError, IndexError):
            continue
    return total


def cpu_seconds(pid):
    """Processor time of the process tree, in seconds: schedstat's run time (ns) where
    the kernel has it, utime + stime (clock ticks) otherwise."""
    total = 0.0
    for p in tree(pid):
        ns = _run_nanoseconds(p)
        if ns is not None:
            total += ns / 1e9
            continue
        try:
            fields = _stat_fields(p)
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime
    return total


def peak_rss_kb(pid):
    """Peak resident set (VmHWM) of the process tree in kB, summed over its processes."""
    total = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


def wakeups(pid):
    """Voluntary + nonvoluntary context switches of the process tree, all threads."""
    total = 0
    for p in tree(pid):
        for t in _tasks(p):
            try:
                with open("/proc/%d/task/%s/status" % (p, t)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            total += int(line.split()[1])
            except OSError:
                continue
    return total
