#!/usr/bin/env python3
"""The reader in real terminal emulators, each in its own default configuration, at 80x25 and
80x24: after every key of a walk through the menu, the pages, the closing notice and (on a
book that cannot be read) the error trap, a screenshot of the reader must equal one of the
same terminal showing zorabel-replay's screen painted by paint.py. The X terminals run under
Xvfb, foot under a headless sway, tmux and GNU screen inside xterm.

Then, once for each terminal, its own keys (keys.py).

matrix.py BUILD_DIR [--terminals xterm,kitty,...] [--sizes 25,24] [--no-keys] [--out DIR]
          [--readme FILE]
matrix.py --packages [--terminals ...]   the Debian packages those terminals need
"""
import argparse
import errno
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
from displays import SCREEN, WaylandDisplay, XDisplay, run

HERE = os.path.dirname(os.path.abspath(__file__))
WALK = [("down", "Down")] * 5 + [("enter", "Return"), ("pgdn", "Next"), ("down", "Down"),
                                 ("home", "Home"), ("esc", "Escape"), ("esc", "Escape")]
# A terminal's first start may build caches (Konsole's service cache, say) on a loaded
# machine: it is waited for this long, and no longer than it takes.
START_SECONDS = 60
# The notice holds for about ten seconds; a GPU terminal on software GL starts slowly.
FIRST_SCREEN_SECONDS = 20
KEY_SECONDS = 5
ENDING_SECONDS = 25
# Pixels of anti-aliasing a glyph edge may differ by between two paintings of one screen.
TOLERATED_PIXELS = 8
# xterm's internalBorder: the pixels between its window's edge and its cells.
XTERM_BORDER = 2


class Emulator:
    """One terminal of the matrix: how it is started with a command at 80 columns and a
    number of rows, and what is known of it.

    packages      its Debian packages
    argv          (rows, command) -> the command line that opens it running the command
    version       the command that says its version
    colours       the colours the reader should use in it: direct, sixteen or eight
    kept          the keys it keeps for itself in its default settings or cannot send, and
                  why: the matrix fails on any other key that does not reach the reader
    server        "x" or "wayland"
    stop          run with the terminal's HOME once it is closed: what outlives the window
    status_rows   rows at the bottom of the window that are not the reader's (a status line)
    inside        the terminal a multiplexer runs in, for its version
    key_delay_ms  between a key and the next: longer than the terminal holds an Escape
    """

    def __init__(self, packages, argv, version, colours, kept=None, server="x", stop=None,
                 status_rows=0, inside=None, label=None, key_delay_ms=key_probe.KEY_DELAY_MS):
        self.packages, self.argv, self.version, self.colours = packages, argv, version, colours
        self.kept, self.server, self.stop = kept or {}, server, stop
        self.status_rows, self.inside, self.label = status_rows, inside, label
        self.key_delay_ms = key_delay_ms


def x_terminal(program, size_flags, run_flag):
    def argv(rows, command):
        return [program] + [f.format(rows=rows) for f in size_flags] + run_flag + command
    return argv


def konsole(rows, command):
    # Its own bus: Konsole and its sessions are found over D-Bus. It opens at the size its
    # profile gives, 80 columns and the rows asked for.
    return ["dbus-run-session", "--", "env", "QT_QPA_PLATFORM=xcb", "konsole", "--separate",
            "-p", "TerminalColumns=80", "-p", "TerminalRows=%d" % rows, "-e"] + command


def gnome_terminal(rows, command):
    # The window is its server's, started over a bus of its own; --wait keeps the client
    # until the command ends, so that the process group holds the whole terminal.
    return ["dbus-run-session", "--", "gnome-terminal", "--wait",
            "--geometry=80x%d+0+0" % rows, "--"] + command


def foot(rows, command):
    return ["foot", "--window-size-chars=80x%d" % rows] + command


xterm = x_terminal("xterm", ["-geometry", "80x{rows}+0+0"], ["-e"])

# A multiplexer's own socket in the terminal's HOME, so that it meets no other session and
# the matrix can end its server, which outlives the window.
TMUX_START = 'exec tmux -S "$HOME/.tmux-socket" new-session "$@"'
TMUX_STOP = ["sh", "-c", 'tmux -S "$HOME/.tmux-socket" kill-server']
SCREEN_START = 'export SCREENDIR="$HOME/.screen"; exec screen -S zorabel-matrix "$@"'
SCREEN_STOP = ["sh", "-c", 'SCREENDIR="$HOME/.screen" screen -S zorabel-matrix -X quit']


def in_xterm(start, status_rows=0, term=None):
    """A multiplexer in xterm, the window as much taller as its status line; with `term`,
    TERM set so inside it, as users do to claim more than the multiplexer's own entry."""
    def argv(rows, command):
        inner = (["env", "TERM=" + term] if term else []) + command
        return xterm(rows + status_rows, ["sh", "-c", start, "sh"] + inner)
    return argv


# The keys each terminal keeps for itself in its default settings, and what for; VTE_KEPT are
# the VTE terminals' (GNOME Terminal, xfce4-terminal).
SCROLLING = {"shift+PgUp": "scrolls back", "shift+PgDn": "scrolls back"}
PASTING = {"shift+Ins": "pastes"}
VTE_KEPT = {**PASTING, "F10": "opens the menu", "F11": "goes full screen",
            "shift+F10": "opens the menu", "ctrl+Ins": "copies"}
XTERM_KEPT = {**SCROLLING, **PASTING}


def in_xterm_kept(multiplexer):
    # xterm's Alt sets the eighth bit of a letter or digit; the reader's request that it send
    # Escape first goes to the multiplexer, which keeps it.
    meta = "xterm sets the eighth bit; the request for Escape first stops at " + multiplexer
    return {**XTERM_KEPT, "alt+X": meta, "alt+1": meta}


# How long each multiplexer holds an Escape for a key that may follow it (tmux's escape-time,
# screen's maptimeout): a key's marker comes later than that.
TMUX_ESCAPE_MS = 500
SCREEN_ESCAPE_MS = 300


def tmux(term=None):
    return Emulator(["xterm", "tmux"], in_xterm(TMUX_START, 1, term), ["tmux", "-V"],
                    "sixteen", in_xterm_kept("tmux"), stop=TMUX_STOP, status_rows=1,
                    inside="xterm", label="tmux in xterm", key_delay_ms=TMUX_ESCAPE_MS + 100)


def screen(term, colours):
    return Emulator(["xterm", "screen"], in_xterm(SCREEN_START, 0, term), ["screen", "-v"],
                    colours, in_xterm_kept("GNU screen"), stop=SCREEN_STOP, inside="xterm",
                    label="GNU screen in xterm", key_delay_ms=SCREEN_ESCAPE_MS + 100)


TERMINALS = {
    "xterm": Emulator(["xterm"], xterm, ["xterm", "-version"], "direct", XTERM_KEPT),
    "kitty": Emulator(["kitty"],
                      x_terminal("kitty", ["-o", "initial_window_width=80c", "-o",
                                           "initial_window_height={rows}c", "-o",
                                           "remember_window_size=no"], []),
                      ["kitty", "--version"], "direct", PASTING),
    # alacritty names itself in TERM where its terminfo entry (ncurses-term's) is installed,
    # else xterm-256color: the entry is installed, so that the matrix always tries the same.
    "alacritty": Emulator(["alacritty", "ncurses-term"],
                          x_terminal("alacritty", ["-o", "window.dimensions.columns=80", "-o",
                                                   "window.dimensions.lines={rows}"], ["-e"]),
                          ["alacritty", "--version"], "direct", PASTING),
    "rxvt-unicode": Emulator(["rxvt-unicode"],
                             x_terminal("urxvt", ["-geometry", "80x{rows}+0+0"], ["-e"]),
                             ["sh", "-c", "urxvt -help 2>&1 | head -1"], "sixteen",
                             {**SCROLLING, **PASTING, "shift+F1": "sends F11's sequence",
                              "shift+F2": "sends F12's sequence"}),
    "xfce4-terminal": Emulator(["xfce4-terminal"],
                               x_terminal("xfce4-terminal", ["--disable-server",
                                                             "--geometry=80x{rows}+0+0"],
                                          ["-x"]),
                               ["sh", "-c", "xfce4-terminal --version | head -1"], "direct",
                               {**VTE_KEPT, "F1": "opens help"}),
    "konsole": Emulator(["konsole", "dbus-daemon"], konsole,
                        ["env", "QT_QPA_PLATFORM=offscreen", "konsole", "--version"],
                        "direct", {**PASTING, "F11": "goes full screen",
                                   "shift+F1": "asks \"What's This?\""}),
    "gnome-terminal": Emulator(["gnome-terminal", "dbus-daemon"], gnome_terminal,
                               ["gnome-terminal", "--version"], "direct", VTE_KEPT),
    "foot": Emulator(["foot"], foot, ["foot", "--version"], "direct", PASTING,
                     server="wayland"),
    "tmux": tmux(),
    "tmux-xterm-256color": tmux("xterm-256color"),
    "screen": screen(None, "eight"),
    "screen-xterm-256color": screen("xterm-256color", "sixteen"),
}

# What every terminal of a display server needs besides itself: the server, keys, pictures.
SERVER_PACKAGES = {"x": ["xvfb", "xdotool", "x11-apps", "netpbm", "libgl1-mesa-dri", "python3"],
                   "wayland": ["sway", "wtype", "grim", "netpbm", "python3"]}


class NotStarted(Exception):
    pass


class Framed:
    """What the matrix compares of a display: all of it but the pixel rows of a band (a
    multiplexer's status line, whose clock and window name are not the reader's)."""

    def __init__(self, display, band=None):
        self.display, self.band = display, band

    def shot(self):
        shot = self.display.shot()
        if not self.band or len(shot) < SCREEN[0] * SCREEN[1] * 3:
            return shot
        row = SCREEN[0] * 3
        start = len(shot) - SCREEN[0] * SCREEN[1] * 3 + self.band[0] * row
        end = start + (self.band[1] - self.band[0]) * row
        return shot[:start] + bytes(end - start) + shot[end:]

    def __getattr__(self, name):
        return getattr(self.display, name)


def status_band(display, emulator, terminal, rows):
    """The pixel rows of xterm's window below the reader's rows."""
    if not emulator.status_rows:
        return None
    geometry = display.geometry(terminal.process.pid)
    if geometry is None:
        raise NotStarted("no window came up")
    _, top, _, height = geometry
    cell = (height - 2 * XTERM_BORDER) // (rows + emulator.status_rows)
    return (min(top + XTERM_BORDER + rows * cell, SCREEN[1]), min(top + height, SCREEN[1]))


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
    """One terminal window of the matrix, its process group ended with it, and whatever of
    it outlives the window (a multiplexer's server) after."""

    def __init__(self, display, emulator, rows, command, home):
        self.display, self.emulator, self.home = display, emulator, home
        self.log = os.path.join(home, "terminal.log")
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen(emulator.argv(rows, command),
                                            env=display.env({"HOME": home}), cwd=home,
                                            stdout=log, stderr=log, start_new_session=True)

    def said(self):
        """The end of what the terminal wrote on its own output, for a failure's message."""
        with open(self.log, "rb") as log:
            text = log.read().decode(errors="replace").strip()
        return " / ".join(text.splitlines()[-5:]) or "nothing"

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
        if self.emulator.stop:
            run(self.emulator.stop, env=self.display.env({"HOME": self.home}), cwd=self.home,
                timeout=30)


def replay(build, directory, keys):
    out = run([os.path.join(build, "app", "zorabel-replay")] + keys, cwd=directory).stdout
    path = os.path.join(directory, "screens.json")
    with open(path, "wb") as screens:
        screens.write(out)
    return path, sum(1 for line in out.splitlines() if b'"chars"' in line)


def open_control(path, terminal):
    """The painter's FIFO, once the painter in the terminal has opened it."""
    end = time.time() + START_SECONDS
    while True:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as error:
            if error.errno != errno.ENXIO:
                raise
        if time.time() > end or terminal.process.poll() is not None:
            raise NotStarted("the painter did not start in it (%s, exit status %s; it said: %s)" %
                             ("it ended" if terminal.process.poll() is not None else "timed out",
                              terminal.process.poll(), terminal.said()))
        time.sleep(0.05)
    os.set_blocking(fd, True)
    return os.fdopen(fd, "w")


def references(display, emulator, rows, screens_path, count, work):
    """Every screen painted by paint.py: for each, the pictures it showed (a cursor blinks);
    with the TERM and COLORTERM the terminal set and its rows and columns at the end."""
    control, done = os.path.join(work, "control"), os.path.join(work, "done")
    for path in (control, done):
        if os.path.exists(path):
            os.remove(path)
    os.mkfifo(control)
    note = os.path.join(work, "terminal.txt")
    command = ["sh", "-c", 'printf "%s %s" "$TERM" "${COLORTERM:--}" > "$1"; shift; exec "$@"',
               "sh", note, sys.executable, os.path.join(HERE, "paint.py"), screens_path,
               emulator.colours, str(rows), control, done]
    terminal = Terminal(display, emulator, rows, command, work)
    pictures = []
    try:
        view = Framed(display, status_band(display, emulator, terminal, rows))
        display.point()
        with open_control(control, terminal) as commands:
            for index in range(count):
                commands.write("%d\n" % index)
                commands.flush()
                end = time.time() + FIRST_SCREEN_SECONDS
                while time.time() < end and len(painted(done)) <= index:
                    time.sleep(0.02)
                time.sleep(0.2 if index else 1.0)
                seen = [settle(view)]
                # Whether a window has the focus is the X server's affair, not the reader's,
                # and it changes how a terminal draws its cursor: both looks count.
                for move in (display.unpoint, display.point):
                    move()
                    shot = settle(view)
                    if shot not in seen:
                        seen.append(shot)
                # The last screen shows the cursor, which may blink: both pictures count.
                for _ in range(6 if index == count - 1 else 0):
                    time.sleep(0.15)
                    shot = view.shot()
                    if shot not in seen:
                        seen.append(shot)
                pictures.append(seen)
    finally:
        terminal.close()
    with open(note) as said:
        term = said.read().split()
    sizes = painted(done)
    return pictures, term, sizes[-1][1:] if sizes else None


def painted(done):
    """The screens paint.py has painted, each with the terminal's rows and columns then."""
    if not os.path.exists(done):
        return []
    with open(done) as said:
        return [line.split() for line in said.read().splitlines()]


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


def check_run(display, emulator, rows, work, pictures, keys, out, label):
    """The reader in the terminal, every screen compared; the failures, as text."""
    command = ["sh", "-c", 'zorabel; exec sleep 600']
    terminal = Terminal(display, emulator, rows, command, work)
    failures = []
    try:
        view = Framed(display, status_band(display, emulator, terminal, rows))
        display.point()
        steps = [(None, FIRST_SCREEN_SECONDS)] + [
            (k, ENDING_SECONDS if i == len(keys) - 1 else KEY_SECONDS)
            for i, k in enumerate(keys)]
        # The screens that come with no key (the last after a pause) are waited for too.
        steps += [(None, ENDING_SECONDS)] * (len(pictures) - len(steps))
        for index, (key, seconds) in enumerate(steps[:len(pictures)]):
            if key:
                time.sleep(0.05)
                display.key(key)
            apart, shot = await_screen(view, pictures[index], seconds)
            # Every screen the reader showed, to look at.
            save_png(shot, os.path.join(out, "shots", "%s-%d.png" % (label, index)))
            if apart > TOLERATED_PIXELS:
                stem = os.path.join(out, "%s-%d" % (label, index))
                save_png(shot, stem + "-reader.png")
                save_png(pictures[index][0], stem + "-expected.png")
                failures.append("screen %d (after %s): %d pixels apart, see %s-*.png" %
                                (index, key or ("start" if index == 0 else "a pause"), apart,
                                 stem))
                break
    finally:
        terminal.close()
    return failures


def check_case(display, build, name, rows, out):
    emulator = TERMINALS[name]
    work = tempfile.mkdtemp(prefix="zorabel-matrix-")
    failures, term = [], ["?"]
    try:
        walk_dir = os.path.join(work, "walk")
        trap_dir = os.path.join(work, "trap")
        os.makedirs(walk_dir)
        os.makedirs(os.path.join(trap_dir, "tomarind.rnd"))  # a directory: the trap
        shutil.copy(os.path.join(build, "sample", "tomarind.rnd"), walk_dir)
        label = "%s-80x%d" % (name, rows)
        for directory, keys, what in ((walk_dir, WALK, "walk"), (trap_dir, [], "trap")):
            path, count = replay(build, directory, [k for k, _ in keys])
            pictures, term, size = references(display, emulator, rows, path, count, directory)
            # Each terminal is sized its own way: a case run at another size proves nothing.
            if size != [str(rows), "80"]:
                return term, ["%s: the terminal showed %s rows and columns, not %d 80" %
                              (what, " ".join(size or ["no"]), rows)]
            failures += ["%s: %s" % (what, f) for f in check_run(
                display, emulator, rows, directory, pictures, [x for _, x in keys], out,
                label + "-" + what)]
        return term, failures
    except NotStarted as error:
        return term, ["the terminal did not start: %s" % error]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_keys(display, build, name):
    emulator = TERMINALS[name]
    work = tempfile.mkdtemp(prefix="zorabel-keys-")
    try:
        return key_probe.probe(
            display, lambda command, home: Terminal(display, emulator, 25, command, home),
            build, work, emulator.key_delay_ms)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def version_number(text):
    """The version in what a terminal says of itself: 0.26.5, 9.30, tmux's 3.3a, or xterm's
    patch 379."""
    found = re.search(r"\d+(\.\d+)+[a-z]?|\((\d+)\)", text)
    if not found:
        return "?"
    return found.group(2) or found.group(0)


def version_of(name, display):
    emulator = TERMINALS[name]
    said = run(emulator.version, env=display.env()).stdout.decode(errors="replace")
    version = version_number(said)
    if emulator.inside:
        version += " in %s %s" % (emulator.inside, version_of(emulator.inside, display))
    return version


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
        label = TERMINALS[name].label or name
        sizes = {r["rows"]: "exact" if not r["failures"] else "differs" for r in runs}
        keys, alone = "-", "-"
        if first.get("keys"):
            failed = key_probe.failures(first["keys"])
            count = key_probe.checked_count(first["keys"])
            keys = "all %d" % count if not failed else "%d of %d" % (count - len(failed), count)
            alone = "yes" if key_probe.shift_alone(first["keys"]) else "no"
            if failed:
                kept = TERMINALS[name].kept
                # Two runs of one multiplexer are told apart by the TERM set inside.
                under = " under `TERM=%s`" % first["term"][0] if TERMINALS[name].inside else ""
                missing.append("- %s%s: %s" % (label, under, ", ".join(
                    "%s (%s)" % (key, kept.get(key, "does not reach the reader"))
                    for key in sorted(failed, key=key_order))))
        lines.append("| %s | %s | `%s` | %s | %s | %s | %s | %s |" % (
            label, first["version"], " ".join(first["term"]), names[first["colours"]],
            sizes.get(25, "-"), sizes.get(24, "-"), keys, alone))
    if missing:
        lines += ["", "Keys these terminals keep for themselves or cannot send in their "
                  "default settings:", ""] + missing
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


class Displays:
    """The display servers, each opened when a terminal first needs it."""

    def __init__(self):
        self.open = {}

    def __getitem__(self, kind):
        if kind not in self.open:
            self.open[kind] = XDisplay() if kind == "x" else WaylandDisplay()
        return self.open[kind]

    def close(self):
        for display in self.open.values():
            display.close()


def check_terminal(displays, build, name, sizes, with_keys, out, results):
    display = displays[TERMINALS[name].server]
    for rows in sizes:
        started = time.time()
        term, failures = check_case(display, build, name, rows, out)
        results.append({"terminal": name, "version": version_of(name, display), "rows": rows,
                        "term": term, "colours": TERMINALS[name].colours,
                        "failures": failures})
        if rows == sizes[0] and with_keys:
            results[-1]["keys"] = keys = check_keys(display, build, name)
            report_keys(name, keys, results[-1])
        print("%-21s 80x%d  %-8s %s  (%.0f s)" % (
            name, rows, "exact" if not failures else "DIFFERS", " ".join(term),
            time.time() - started), flush=True)
        for failure in failures:
            print("    " + failure, flush=True)


def report_keys(name, keys, result):
    failed = key_probe.failures(keys)
    print("%-21s keys    %d of %d, Shift alone %s" % (
        name, key_probe.checked_count(keys) - len(failed), key_probe.checked_count(keys),
        "yes" if key_probe.shift_alone(keys) else "no"), flush=True)
    for label, got in failed.items():
        kept = TERMINALS[name].kept.get(label)
        print("    %s: wanted %s, got %s%s" % (
            label, keys[label][0], " ".join(got) if got else "nothing",
            " (known: %s)" % kept if kept else ""), flush=True)
        if not kept:
            result.setdefault("key_failures", []).append(label)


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
    unknown = [name for name in chosen if name not in TERMINALS]
    if unknown:
        print("no terminal is named %s; there are %s" % (", ".join(unknown), ", ".join(TERMINALS)),
              file=sys.stderr)
        return 2
    if args.packages:
        packages = []
        for name in chosen:
            emulator = TERMINALS[name]
            packages += SERVER_PACKAGES[emulator.server] + emulator.packages
        print(" ".join(dict.fromkeys(packages)))
        return 0
    build = os.path.abspath(args.build)
    out = os.path.abspath(args.out or os.path.join(build, "terminals"))
    os.makedirs(os.path.join(out, "shots"), exist_ok=True)
    os.environ["PATH"] = os.path.join(build, "app") + os.pathsep + os.environ["PATH"]
    displays = Displays()
    results = []
    try:
        sizes = [int(r) for r in args.sizes.split(",")]
        for name in chosen:
            check_terminal(displays, build, name, sizes, not args.no_keys, out, results)
    finally:
        displays.close()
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
