#!/usr/bin/env python3
"""The reader in real terminal emulators, each in its own default configuration, at 80x25 and
80x24: after every key of a walk through the menu, the pages, the closing notice and (on a
book that cannot be read) the error trap, a screenshot of the reader must equal one of the
same terminal showing zorabel-replay's screen painted by paint.py.

Then, once for each terminal, its own keys (keys.py).

matrix.py BUILD_DIR [--terminals xterm,kitty,...] [--sizes 25,24] [--no-keys] [--out DIR]
          [--readme FILE]
matrix.py --packages [--terminals ...]   the Debian packages those terminals need
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import keys as key_probe

HERE = os.path.dirname(os.path.abspath(__file__))
WALK = [("down", "Down")] * 5 + [("enter", "Return"), ("pgdn", "Next"), ("down", "Down"),
                                 ("home", "Home"), ("esc", "Escape"), ("esc", "Escape")]
# The notice holds for about ten seconds; a GPU terminal on software GL starts slowly.
FIRST_SCREEN_SECONDS = 20
KEY_SECONDS = 5
ENDING_SECONDS = 25
# Pixels of anti-aliasing a glyph edge may differ by between two paintings of one screen.
TOLERATED_PIXELS = 8
SCREEN = (1024, 768)


def x_terminal(program, size_flags, run_flag):
    def argv(rows, command):
        return [program] + [f.format(rows=rows) for f in size_flags] + run_flag + command
    return argv


# name: (Debian package, argv builder, version command, colours the reader should use there)
TERMINALS = {
    "xterm": ("xterm", x_terminal("xterm", ["-geometry", "80x{rows}+0+0"], ["-e"]),
              ["xterm", "-version"], "direct"),
    "kitty": ("kitty", x_terminal("kitty", ["-o", "initial_window_width=80c", "-o",
                                            "initial_window_height={rows}c", "-o",
                                            "remember_window_size=no"], []),
              ["kitty", "--version"], "direct"),
    "alacritty": ("alacritty", x_terminal("alacritty", ["-o", "window.dimensions.columns=80",
                                                        "-o", "window.dimensions.lines={rows}"],
                                          ["-e"]),
                  ["alacritty", "--version"], "direct"),
    "rxvt-unicode": ("rxvt-unicode", x_terminal("urxvt", ["-geometry", "80x{rows}+0+0"], ["-e"]),
                     ["sh", "-c", "urxvt -help 2>&1 | head -1"], "sixteen"),
    "xfce4-terminal": ("xfce4-terminal",
                       x_terminal("xfce4-terminal", ["--disable-server",
                                                     "--geometry=80x{rows}+0+0"], ["-x"]),
                       ["sh", "-c", "xfce4-terminal --version | head -1"], "direct"),
}


# The keys each terminal keeps for itself in its default settings, and what for: the matrix
# fails on any other key that does not reach the reader as it should.
SCROLLING = {"shift+PgUp": "scrolls back", "shift+PgDn": "scrolls back"}
PASTING = {"shift+Ins": "pastes"}
KEPT_KEYS = {
    "xterm": {**SCROLLING, **PASTING},
    "kitty": PASTING,
    "alacritty": PASTING,
    "rxvt-unicode": {**SCROLLING, **PASTING, "shift+F1": "sends F11's sequence",
                     "shift+F2": "sends F12's sequence"},
    "xfce4-terminal": {**PASTING, "F1": "opens help", "F10": "opens the menu",
                       "F11": "goes full screen", "shift+F10": "opens the menu",
                       "ctrl+Ins": "copies"},
}


def run(argv, **kwargs):
    return subprocess.run(argv, check=False, capture_output=True, **kwargs)


class Display:
    """An X server of the matrix's own, and what it shows."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as answer:
            self.name = ":" + answer.readline().strip()

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("TERM", "COLORTERM", "TMUX", "STY", "ZORABEL_PLAIN_TERMINAL",
                            "WAYLAND_DISPLAY", "TERMINFO")}
        env.update({"DISPLAY": self.name, "LIBGL_ALWAYS_SOFTWARE": "1", "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8"})
        env.update(extra or {})
        return env

    def shot(self):
        xwd = run(["xwd", "-root", "-silent"], env=self.env()).stdout
        ppm = run(["xwdtopnm"], input=xwd).stdout
        return ppm

    def point(self):
        """The pointer into the window: without a window manager, focus follows it."""
        run(["xdotool", "mousemove", "150", "150"], env=self.env())

    def unpoint(self):
        """The pointer onto the bare root window, which takes the focus away."""
        run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env=self.env())

    def focus(self, window=None, pid=None):
        """The terminal's window given the keyboard outright: some terminals read the
        modifiers held only in a window that knows it has the focus. Its window is found by
        its process or else under the pointer; returned, or None when none came up."""
        self.point()
        end = time.time() + FIRST_SCREEN_SECONDS
        while window is None and time.time() < end:
            window = self.window_of(pid)
            if window is None:
                time.sleep(0.1)
        if window:
            run(["xdotool", "windowfocus", window], env=self.env())
        return window

    def window_of(self, pid):
        if pid is not None:
            found = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                        env=self.env()).stdout.split()
            if found:
                return found[-1].decode()
        where = run(["xdotool", "getmouselocation", "--shell"], env=self.env()).stdout
        window = dict(line.split("=", 1) for line in where.decode().split()).get("WINDOW")
        return None if window in (None, "0") else window

    def key(self, name):
        run(["xdotool", "key", name], env=self.env())

    def keys(self, names, delay_ms):
        run(["xdotool", "key", "--delay", str(delay_ms)] + names, env=self.env())

    def close(self):
        self.server.terminate()
        self.server.wait()


def pixels_apart(a, b):
    if a == b:
        return 0
    if len(a) != len(b):
        return 1 << 30
    row = SCREEN[0] * 3
    apart = 0
    for start in range(0, len(a), row):
        x, y = a[start:start + row], b[start:start + row]
        if x != y:
            apart += sum(1 for i in range(0, row, 3) if x[i:i + 3] != y[i:i + 3])
    return apart


def closest(shot, references):
    return min(pixels_apart(shot, r) for r in references)


def settle(display, seconds=0.25, limit=10.0):
    """A screenshot once two in a row `seconds` apart are the same."""
    end = time.time() + limit
    last = display.shot()
    while time.time() < end:
        time.sleep(seconds)
        now = display.shot()
        if now == last:
            return now
        last = now
    return last


class Terminal:
    """One terminal window of the matrix, its process group ended with it."""

    def __init__(self, display, argv, home):
        self.process = subprocess.Popen(argv, env=display.env({"HOME": home}), cwd=home,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def replay(build, directory, keys):
    out = run([os.path.join(build, "app", "zorabel-replay")] + keys, cwd=directory).stdout
    path = os.path.join(directory, "screens.json")
    with open(path, "wb") as screens:
        screens.write(out)
    return path, sum(1 for line in out.splitlines() if b'"chars"' in line)


def references(display, builder, rows, screens_path, count, colours, work):
    """Every screen painted by paint.py: for each, the pictures it showed (a cursor blinks)."""
    control, done = os.path.join(work, "control"), os.path.join(work, "done")
    for path in (control, done):
        if os.path.exists(path):
            os.remove(path)
    os.mkfifo(control)
    note = os.path.join(work, "terminal.txt")
    command = ["sh", "-c", 'printf "%s %s" "$TERM" "${COLORTERM:--}" > "$1"; shift; exec "$@"',
               "sh", note, sys.executable, os.path.join(HERE, "paint.py"), screens_path, colours,
               str(rows), control, done]
    terminal = Terminal(display, builder(rows, command), work)
    display.point()
    pictures = []
    try:
        with open(control, "w") as commands:
            for index in range(count):
                commands.write("%d\n" % index)
                commands.flush()
                end = time.time() + FIRST_SCREEN_SECONDS
                while time.time() < end and not (
                        os.path.exists(done) and len(open(done).read().split()) > index):
                    time.sleep(0.02)
                time.sleep(0.2 if index else 1.0)
                seen = [settle(display)]
                # Whether a window has the focus is the X server's affair, not the reader's,
                # and it changes how a terminal draws its cursor: both looks count.
                for move in (display.unpoint, display.point):
                    move()
                    shot = settle(display)
                    if shot not in seen:
                        seen.append(shot)
                # The last screen shows the cursor, which may blink: both pictures count.
                for _ in range(6 if index == count - 1 else 0):
                    time.sleep(0.15)
                    shot = display.shot()
                    if shot not in seen:
                        seen.append(shot)
                pictures.append(seen)
    finally:
        terminal.close()
    with open(note) as said:
        term = said.read().split()
    return pictures, term


def await_screen(display, wanted, seconds):
    end = time.time() + seconds
    apart = None
    while True:
        shot = display.shot()
        apart = closest(shot, wanted)
        if apart <= TOLERATED_PIXELS or time.time() > end:
            return apart, shot
        time.sleep(0.05)


def save_png(ppm, path):
    with open(path, "wb") as png:
        png.write(run(["pnmtopng"], input=ppm).stdout)


def check_run(display, builder, rows, work, pictures, keys, out, label):
    """The reader in the terminal, every screen compared; the failures, as text."""
    command = ["sh", "-c", 'zorabel; exec sleep 600']
    terminal = Terminal(display, builder(rows, command), work)
    display.point()
    failures = []
    try:
        steps = [(None, FIRST_SCREEN_SECONDS)] + [
            (k, ENDING_SECONDS if i == len(keys) - 1 else KEY_SECONDS)
            for i, k in enumerate(keys)]
        for index, (key, seconds) in enumerate(steps):
            if index >= len(pictures):
                break
            if key:
                time.sleep(0.05)
                display.key(key)
            apart, shot = await_screen(display, pictures[index], seconds)
            if apart > TOLERATED_PIXELS:
                stem = os.path.join(out, "%s-%d" % (label, index))
                save_png(shot, stem + "-reader.png")
                save_png(pictures[index][0], stem + "-expected.png")
                failures.append("screen %d (after %s): %d pixels apart, see %s-*.png" %
                                (index, key or "start", apart, stem))
                break
    finally:
        terminal.close()
    return failures


def check_case(display, build, name, rows, out):
    package, builder, _, colours = TERMINALS[name]
    work = tempfile.mkdtemp(prefix="zorabel-matrix-")
    failures = []
    try:
        walk_dir = os.path.join(work, "walk")
        trap_dir = os.path.join(work, "trap")
        os.makedirs(walk_dir)
        os.makedirs(os.path.join(trap_dir, "tomarind.rnd"))  # a directory: the trap
        shutil.copy(os.path.join(build, "sample", "tomarind.rnd"), walk_dir)
        label = "%s-80x%d" % (name, rows)
        for directory, keys, what in ((walk_dir, WALK, "walk"), (trap_dir, [], "trap")):
            path, count = replay(build, directory, [k for k, _ in keys])
            pictures, term = references(display, builder, rows, path, count, colours, directory)
            failures += ["%s: %s" % (what, f) for f in check_run(
                display, builder, rows, directory, pictures, [x for _, x in keys], out,
                label + "-" + what)]
        return term, failures
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_keys(display, build, name):
    builder = TERMINALS[name][1]
    work = tempfile.mkdtemp(prefix="zorabel-keys-")
    try:
        return key_probe.probe(
            display, lambda command, home: Terminal(display, builder(25, command), home), build,
            work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def version_number(text):
    """The version in what a terminal says of itself: 0.26.5, 9.30, or xterm's patch 379."""
    found = re.search(r"\d+(\.\d+)+|\((\d+)\)", text)
    if not found:
        return "?"
    return found.group(2) or found.group(0)


def version_of(name):
    return version_number(run(TERMINALS[name][2]).stdout.decode(errors="replace"))


# What every terminal needs besides itself: the X server, keys, pictures, software GL.
COMMON_PACKAGES = ["xvfb", "xdotool", "x11-apps", "netpbm", "libgl1-mesa-dri", "python3"]
TABLE_START = "<!-- terminal matrix: made by make test-terminals -->"
TABLE_END = "<!-- end of terminal matrix -->"


def table(results):
    lines = ["| terminal | version | TERM, COLORTERM it sets | colours the reader uses | 80x25 | 80x24 "
             "| keys that work | Shift alone |",
             "|---|---|---|---|---|---|---|---|"]
    names = {"direct": "24-bit (exact CGA)", "sixteen": "its 16", "eight": "8, bold for bright"}
    by_name = {}
    for r in results:
        by_name.setdefault(r["terminal"], []).append(r)
    missing = []
    for name, runs in by_name.items():
        first = runs[0]
        sizes = {r["rows"]: "exact" if not r["failures"] else "differs" for r in runs}
        keys, alone = "-", "-"
        if first.get("keys"):
            failed = key_probe.failures(first["keys"])
            count = key_probe.checked_count(first["keys"])
            keys = "all %d" % count if not failed else "%d of %d" % (count - len(failed), count)
            alone = "yes" if key_probe.shift_alone(first["keys"]) else "no"
            if failed:
                kept = KEPT_KEYS.get(name, {})
                missing.append("- %s: %s" % (name, ", ".join(
                    "%s (%s)" % (label, kept.get(label, "does not reach the reader"))
                    for label in sorted(failed, key=key_order))))
        lines.append("| %s | %s | `%s` | %s | %s | %s | %s | %s |" % (
            name, first["version"], " ".join(first["term"]), names[first["colours"]],
            sizes.get(25, "-"), sizes.get(24, "-"), keys, alone))
    if missing:
        lines += ["", "Keys these terminals keep for themselves in their default settings:",
                  ""] + missing
    return "\n".join(lines) + "\n"


def key_order(label):
    return [case[0] for case in key_probe.CASES if case].index(label)


def write_readme(path, text):
    with open(path) as readme:
        old = readme.read()
    start, end = old.find(TABLE_START), old.find(TABLE_END)
    if start < 0 or end < start:
        print("no table markers in %s" % path, file=sys.stderr)
        return
    with open(path, "w") as readme:
        readme.write(old[:start + len(TABLE_START)] + "\n" + text + old[end:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?")
    parser.add_argument("--terminals", default=",".join(TERMINALS))
    parser.add_argument("--sizes", default="25,24")
    parser.add_argument("--out")
    parser.add_argument("--readme")
    parser.add_argument("--packages", action="store_true")
    parser.add_argument("--no-keys", action="store_true")
    args = parser.parse_args()
    chosen = args.terminals.split(",")
    if args.packages:
        print(" ".join(COMMON_PACKAGES + [TERMINALS[name][0] for name in chosen]))
        return 0
    build = os.path.abspath(args.build)
    out = os.path.abspath(args.out or os.path.join(build, "terminals"))
    os.makedirs(out, exist_ok=True)
    os.environ["PATH"] = os.path.join(build, "app") + os.pathsep + os.environ["PATH"]
    display = Display()
    results = []
    try:
        sizes = [int(r) for r in args.sizes.split(",")]
        first_rows = sizes[0]
        for name in chosen:
            for rows in sizes:
                started = time.time()
                term, failures = check_case(display, build, name, rows, out)
                results.append({"terminal": name, "version": version_of(name), "rows": rows,
                                "term": term, "colours": TERMINALS[name][3],
                                "failures": failures})
                if rows == first_rows and not args.no_keys:
                    results[-1]["keys"] = keys = check_keys(display, build, name)
                    failed = key_probe.failures(keys)
                    print("%-16s keys    %d of %d, Shift alone %s" % (
                        name, key_probe.checked_count(keys) - len(failed),
                        key_probe.checked_count(keys),
                        "yes" if key_probe.shift_alone(keys) else "no"), flush=True)
                    for label, got in failed.items():
                        kept = KEPT_KEYS.get(name, {}).get(label)
                        print("    %s: wanted %s, got %s%s" % (
                            label, keys[label][0], " ".join(got) if got else "nothing",
                            " (the terminal %s)" % kept if kept else ""), flush=True)
                        if not kept:
                            results[-1].setdefault("key_failures", []).append(label)
                print("%-16s 80x%d  %-8s %s  (%.0f s)" % (
                    name, rows, "exact" if not failures else "DIFFERS", " ".join(term),
                    time.time() - started), flush=True)
                for failure in failures:
                    print("    " + failure, flush=True)
    finally:
        display.close()
    with open(os.path.join(out, "screens.json"), "w") as saved:
        json.dump(results, saved, indent=1)
    with open(os.path.join(out, "table.md"), "w") as saved:
        saved.write(table(results))
    # Only the whole matrix speaks for every terminal in the README.
    if args.readme and set(chosen) == set(TERMINALS):
        write_readme(args.readme, table(results))
    return 1 if any(r["failures"] or r.get("key_failures") for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
