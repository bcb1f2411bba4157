#!/usr/bin/env python3
"""keybench.py: zorabel, less and the floor side by side in an 80x25 pseudo-terminal, key by key.

Python 3 standard library only. Run from a directory that holds tomarind.rnd:

  keybench.py --zorabel PATH --less-text FILE [--less-line N] [--floor PATH] [--runs 7]
              [--gap-ms 50] [--notice-runs 3]

For every key it records the bytes the program wrote in answer, the time from writing the
key to the last byte of that answer, and the CPU time all the program's threads used for it
(/proc/PID/task/*/schedstat). less pages 20 lines, as zorabel's page does (-z20), and starts
at line N of the text (--less-line), so that it moves through the same lines; its start-up is
measured at the top. The floor (keyfloor, built beside the benchmarks) does only what a key
must: a line Down reads the key, the page's twenty records one pread each and writes one
answer; a menu Down reads the key and writes one answer. The next key goes when the answer
has been quiet for --gap-ms. Each figure is the median over the keys of a run, then the
median over --runs runs, the programs' runs taking turns, and the ratios are of those medians.
Start-up is the time from the spawn to the last byte of the first screen, and the CPU time
to then; peak memory is the most the program held in memory over its session. The closing
notice (Escape in the menu) is measured to the program's exit: its CPU time and how often
the program went to sleep.

  keybench.py --instructions --zorabel PATH --less-text FILE

runs each program under callgrind instead and gives exact instructions per key: the
difference between a session with more keys and one with fewer, divided by the extra keys.
"""

import argparse
import errno
import fcntl
import os
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 25

# xterm's keys; the arrows follow the cursor-key mode the program set.
CURSOR_KEYS = {"Up": "A", "Down": "B", "Right": "C", "Left": "D", "Home": "H", "End": "F"}
OTHER_KEYS = {"PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~", "Enter": b"\r", "Esc": b"\x1b", "q": b"q"}

APPLICATION_CURSOR = re.compile(rb"\x1b\[\?1([hl])")
# A terminal answers the primary device-attribute question; xterm says it is a VT220.
DEVICE_ATTRIBUTES_QUESTION = re.compile(rb"\x1b\[0?c")
DEVICE_ATTRIBUTES_ANSWER = b"\x1b[?62;22c"


def key_bytes(name, application_cursor):
    if name in CURSOR_KEYS:
        return (b"\x1bO" if application_cursor else b"\x1b[") + CURSOR_KEYS[name].encode()
    return OTHER_KEYS[name]


def cpu_ns(pid):
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def peak_memory_kb(pid):
    """The most the program has held in memory (VmHWM). Not the rusage's maxrss, which
    counts the spawning process's memory from before the program replaced it."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def sleeps(pid):
    """Voluntary context switches of all the program's threads: how often it slept."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class PtyProgram:
    """One program in a fresh pseudo-terminal, as session leader with it as its terminal."""

    def __init__(self, argv):
        self.application_cursor = False
        self.ended = False
        self.tail = b""
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
                       "LANG": "C.UTF-8", "HOME": os.environ.get("HOME", "/")}
        # posix_spawn does not copy this process first, so the program's start-up is not
        # charged for tearing a copy of it down. Opened after setsid, the terminal becomes
        # the program's controlling terminal.
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.started = time.monotonic_ns()
        self.pid = os.posix_spawnp(argv[0], argv, environment, file_actions=actions,
                                   setsid=True)
        os.close(slave)
        self.fd = master
        os.set_blocking(master, False)
        self.poll = select.poll()
        self.poll.register(master, select.POLLIN)

    def read_answer(self, since, quiet_ms, first_timeout_s=1.0):
        """Bytes until the output has been quiet for quiet_ms; (bytes, time of the last one)."""
        data, last = bytearray(), None
        while not self.ended:
            now = time.monotonic_ns()
            deadline = since + int(first_timeout_s * 1e9) if last is None else last + int(quiet_ms * 1e6)
            if now >= deadline:
                break
            if not self.poll.poll(max(1, (deadline - now + 999_999) // 1_000_000)):
                continue
            try:
                chunk = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                continue
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
                chunk = b""
            if not chunk:
                self.ended = True
                break
            last = time.monotonic_ns()
            data += chunk
            self.watch(chunk)
        return bytes(data), last

    def watch(self, chunk):
        # The tail of the last chunk joins this one, so a sequence split between them is seen.
        seen = self.tail + chunk
        modes = APPLICATION_CURSOR.findall(seen)
        if modes:
            self.application_cursor = modes[-1] == b"h"
        if DEVICE_ATTRIBUTES_QUESTION.search(seen):
            os.write(self.fd, DEVICE_ATTRIBUTES_ANSWER)
            seen = b""
        self.tail = seen[-8:]

    def start(self, quiet_ms):
        data, last = self.read_answer(self.started, quiet_ms, first_timeout_s=10.0)
        return {"bytes": len(data), "ms": None if last is None else (last - self.started) / 1e6,
                "cpu_us": cpu_ns(self.pid) / 1e3}

    def press(self, name, quiet_ms):
        before = cpu_ns(self.pid)
        sent = time.monotonic_ns()
        os.write(self.fd, key_bytes(name, self.application_cursor))
        data, last = self.read_answer(sent, quiet_ms)
        after = cpu_ns(self.pid)
        return {"bytes": len(data), "ms": None if last is None else (last - sent) / 1e6,
                "cpu_us": (after - before) / 1e3}

    def wait_for_exit(self, timeout_s):
        """(exit status, rusage), killing the program when it does not end in time."""
        end = time.monotonic() + timeout_s
        while time.monotonic() < end:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                return status, usage
            self.read_answer(time.monotonic_ns(), 20, first_timeout_s=0.05)
        os.kill(self.pid, signal.SIGKILL)
        _, status, usage = os.wait4(self.pid, 0)
        return status, usage

    def stop(self):
        if not self.ended:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.wait_for_exit(5.0)
        os.close(self.fd)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def run_segments(argv, segments, gap_ms):
    """One session: start-up, then the segments' keys; per label the medians of its keys,
    wherever in the session they came, and the peak memory (kB)."""
    program = PtyProgram(argv)
    answers = {}
    try:
        result = {"start-up": program.start(200)}
        for label, keys in segments:
            pressed = [program.press(key, gap_ms) for key in keys]
            if label:
                answers.setdefault(label, []).extend(pressed)
        result["memory"] = {"peak_kb": peak_memory_kb(program.pid)}
    finally:
        program.stop()
    for label, pressed in answers.items():
        result[label] = {field: median([a[field] for a in pressed])
                         for field in ("bytes", "ms", "cpu_us")}
    return result


def measure_notice(zorabel):
    """Escape in the menu: the closing notice's CPU time and sleeps, to the program's exit."""
    program = PtyProgram([zorabel])
    program.start(200)
    cpu_before, sleeps_before = cpu_ns(program.pid), sleeps(program.pid)
    os.write(program.fd, b"\x1b")
    status, usage = program.wait_for_exit(20.0)
    os.close(program.fd)
    total_us = (usage.ru_utime + usage.ru_stime) * 1e6
    return {"cpu_ms": (total_us - cpu_before / 1e3) / 1e3, "sleeps": usage.ru_nvcsw - sleeps_before,
            "status": status}


def expand(pieces):
    """'label:Key*N Key ...' pieces -> [(label or None, [keys])]."""
    segments = []
    for piece in pieces:
        label, _, keys = piece.rpartition(":")
        names = []
        for token in keys.split():
            name, _, count = token.partition("*")
            names += [name] * int(count or 1)
        segments.append((label or None, names))
    return segments


# The keys of a session: the menu's highlight moves (19 Downs), the window's moves, a page
# opened, then one line and one page at a time, then the last page and the first in turn.
# Only the labelled segments are reported.
ENDS = ["End:End", "Home:Home"] * 10
ZORABEL_SEGMENTS = expand(["menu Down:Down*19", "menu window Down:Down*20", ":Enter",
                           "page line Down:Down*40", "Page Down:PgDn*40"] + ENDS)
LESS_SEGMENTS = expand(["line Down:Down*40", "Page Down:PgDn*40"] + ENDS)
FLOOR_SEGMENTS = expand(["Down:Down*40"])
# zorabel's figure, less's, and the floor's that it is held to.
COMPARISONS = [("start-up", "start-up", None), ("menu Down", "line Down", "menu"),
               ("menu window Down", "line Down", "menu"), ("page line Down", "line Down", "line"),
               ("Page Down", "Page Down", None), ("End", "End", None), ("Home", "Home", None)]
# The goals, each a ratio of CPU time in one run: (zorabel's, to less's or to a floor, at most).
FLOOR_GOALS = [("page line Down", "line", 1.2), ("menu Down", "menu", 1.2)]
LESS_GOALS = [("start-up", 0.8), ("Page Down", 0.6), ("End", 0.6), ("Home", 0.6)]


def over_runs(runs, label, field):
    return median([run[label].get(field) for run in runs if label in run])


def figure(value, digits):
    return "-" if value is None else ("%." + str(digits) + "f") % value


def ratio(ours, theirs):
    return None if ours is None or not theirs else ours / theirs


def less_command(args, top=False):
    return ["less", "-z20"] + ([] if top else ["+%d" % args.less_line]) + [args.less_text]


def floor_command(args, kind):
    return [args.floor, "line", "tomarind.rnd"] if kind == "line" else [args.floor, "menu"]


def measure_runs(args):
    """The runs, alternated so that every program sees the same machine."""
    zorabel_runs, less_runs, floor_runs = [], [], {"line": [], "menu": []}
    for _ in range(args.runs):
        zorabel_runs.append(run_segments([args.zorabel], ZORABEL_SEGMENTS, args.gap_ms))
        less_runs.append(run_segments(less_command(args), LESS_SEGMENTS, args.gap_ms))
        # less's own start-up is at the top of the text: a later line costs it a search.
        less_runs[-1]["start-up"] = run_segments(less_command(args, top=True), [], 0)["start-up"]
        if args.floor:
            for kind, runs in floor_runs.items():
                runs.append(run_segments(floor_command(args, kind), FLOOR_SEGMENTS, args.gap_ms))
    return zorabel_runs, less_runs, floor_runs


def print_table(zorabel_runs, less_runs, floor_runs):
    header = "%-16s %6s %7s %8s   %-10s %6s %7s %8s   %-5s %8s   %7s %7s" % (
        "zorabel", "B/key", "lat ms", "CPU us", "less -z20", "B/key", "lat ms", "CPU us",
        "floor", "CPU us", "x less", "x floor")
    print(header)
    print("-" * len(header))
    for ours, theirs, floor in COMPARISONS:
        row = []
        for runs, label in ((zorabel_runs, ours), (less_runs, theirs)):
            row += [label, figure(over_runs(runs, label, "bytes"), 0),
                    figure(over_runs(runs, label, "ms"), 3),
                    figure(over_runs(runs, label, "cpu_us"), 1)]
        cpu = over_runs(zorabel_runs, ours, "cpu_us")
        floor_cpu = over_runs(floor_runs[floor], "Down", "cpu_us") if floor else None
        row += [floor or "", figure(floor_cpu, 1),
                figure(ratio(cpu, over_runs(less_runs, theirs, "cpu_us")), 2),
                figure(ratio(cpu, floor_cpu), 2)]
        print("%-16s %6s %7s %8s   %-10s %6s %7s %8s   %-5s %8s   %7s %7s" % tuple(row))
    print("(latency: key to the last byte of the answer; start-up: from the spawn to the last")
    print(" byte of the first screen, less at the top of the text; floor: keyfloor line / menu)")


def goal_line(text, value, limit):
    verdict = "-" if value is None else ("met" if value <= limit else "NOT MET")
    print("  %-44s %6s  (at most %.2f)  %s" % (text, figure(value, 2) + "x", limit, verdict))


def print_goals(zorabel_runs, less_runs, floor_runs):
    print("goals, ratios of CPU time in this run:")
    for ours, floor, limit in FLOOR_GOALS:
        if floor_runs[floor]:
            goal_line("%s to the %s floor" % (ours, floor),
                      ratio(over_runs(zorabel_runs, ours, "cpu_us"),
                            over_runs(floor_runs[floor], "Down", "cpu_us")), limit)
    for label, limit in LESS_GOALS:
        goal_line("%s to less's" % label, ratio(over_runs(zorabel_runs, label, "cpu_us"),
                                              over_runs(less_runs, label, "cpu_us")), limit)
    ours = over_runs(zorabel_runs, "memory", "peak_kb")
    theirs = over_runs(less_runs, "memory", "peak_kb")
    print("peak memory: zorabel %s kB, less %s kB" % (figure(ours, 0), figure(theirs, 0)))
    goal_line("peak memory to less's", ratio(ours, theirs), 1.0)


def report_timing(args):
    zorabel_runs, less_runs, floor_runs = measure_runs(args)
    print("%d runs, keys %g ms apart, medians" % (args.runs, args.gap_ms))
    print_table(zorabel_runs, less_runs, floor_runs)
    print_goals(zorabel_runs, less_runs, floor_runs)
    if args.notice_runs:
        notices = [measure_notice(args.zorabel) for _ in range(args.notice_runs)]
        print("closing notice to exit: %s ms CPU, %s sleeps (median of %d)"
              % (figure(median([n["cpu_ms"] for n in notices]), 2),
                 figure(median([n["sleeps"] for n in notices]), 0), len(notices)))


def instructions(argv, segments, work):
    """Instructions the program ran in one session under callgrind."""
    out = os.path.join(work, "callgrind.%d" % (len(os.listdir(work)) // 2))
    command = ["valgrind", "--tool=callgrind", "-q", "--callgrind-out-file=" + out,
               "--log-file=" + out + ".log"] + argv
    program = PtyProgram(command)
    try:
        program.start(1500)
        for _, keys in segments:
            for key in keys:
                program.press(key, 400)
    finally:
        program.stop()
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1]), out
    raise RuntimeError("no totals in " + out)


def report_instructions(args):
    """Per key: (session with the keys - session without them) / keys, under callgrind."""
    cases = [
        ("zorabel", [args.zorabel], "start-up", [], []),
        ("zorabel", [args.zorabel], "menu Down", expand(["Down*4"]), expand(["Down*16"])),
        ("zorabel", [args.zorabel], "page line Down", expand(["Enter Down*4"]), expand(["Down*16"])),
        ("zorabel", [args.zorabel], "Page Down", expand(["Enter PgDn*4"]), expand(["PgDn*16"])),
        ("less", less_command(args), "start-up", [], []),
        ("less", less_command(args), "line Down", expand(["Down*4"]), expand(["Down*16"])),
        ("less", less_command(args), "Page Down", expand(["PgDn*4"]), expand(["PgDn*16"])),
    ]
    if args.floor:
        cases += [("floor", floor_command(args, kind), kind + " Down", expand(["Down*4"]),
                   expand(["Down*16"])) for kind in ("line", "menu")]
    work = tempfile.mkdtemp(prefix="keybench-")
    print("instructions (callgrind), per key from the difference of two sessions; profiles in")
    print(work + " (callgrind_annotate FILE)")
    for name, argv, label, base, extra in cases:
        fewer, fewer_file = instructions(argv, base, work)
        if not extra:
            print("%-8s %-16s %12d  (%s, with the end)" % (name, label, fewer,
                                                          os.path.basename(fewer_file)))
            continue
        more, more_file = instructions(argv, base + extra, work)
        keys = sum(len(k) for _, k in extra)
        print("%-8s %-16s %12.0f  (%s - %s)" % (name, label, (more - fewer) / keys,
                                               os.path.basename(more_file),
                                               os.path.basename(fewer_file)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zorabel", required=True)
    parser.add_argument("--less-text", required=True)
    parser.add_argument("--less-line", type=int, default=1)
    parser.add_argument("--floor", help="keyfloor, the stand-in that does only what a key must")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--gap-ms", type=float, default=50.0)
    parser.add_argument("--notice-runs", type=int, default=3)
    parser.add_argument("--instructions", action="store_true",
                        help="exact instruction counts under callgrind instead of timings")
    args = parser.parse_args()
    if not os.path.exists("tomarind.rnd"):
        parser.error("run it in a directory that holds tomarind.rnd")
    if args.instructions:
        report_instructions(args)
    else:
        report_timing(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
