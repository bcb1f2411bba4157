"""The keys a terminal sends, as the reader reads them: real key events sent by xdotool to
key-probe running in the terminal, each checked against the code zorabel-replay's name for
the key stands for. Every key is followed by a plain q, which parts one key's presses from
the next key's: a key the terminal keeps for itself (scrolling, pasting) leaves no press.
"""
import os
import subprocess
import time

MARKER_KEY, MARKER_CODE = "q", "c113"
# Between a key and its marker: longer than the reader's wait for what may follow an Escape.
KEY_DELAY_MS = 60
READY_SECONDS = 20
# A marker sent after a key comes through at once; one that has not in this time was lost.
MARKER_SECONDS = 3
SYNC_TRIES = 5


def _with_modifiers(keys):
    cases = []
    for modifier in ("", "shift+", "ctrl+", "alt+"):
        cases += [(modifier + label, modifier + sent, modifier + name)
                  for label, sent, name in keys]
    return cases


CURSOR_KEYS = [("Up", "Up", "up"), ("Down", "Down", "down"), ("Left", "Left", "left"),
               ("Right", "Right", "right"), ("PgUp", "Prior", "pgup"), ("PgDn", "Next", "pgdn"),
               ("Home", "Home", "home"), ("End", "End", "end"), ("Ins", "Insert", "ins"),
               ("Del", "Delete", "del")]
FUNCTION_KEYS = [("F%d" % n, "F%d" % n, "f%d" % n) for n in range(1, 13)]
MAIN_KEYS = [("Enter", "Return", "enter"), ("Esc", "Escape", "esc"), ("Tab", "Tab", "tab"),
             ("shift+Tab", "shift+Tab", "shift+tab"), ("Backspace", "BackSpace", "backspace"),
             ("ctrl+X", "ctrl+x", "ctrl+x"), ("alt+X", "alt+x", "alt+x"),
             ("alt+1", "alt+1", "alt+1"), ("shift+X", "shift+x", "X")]
# The keypad by key code, so that the X server's Num Lock, not xdotool, picks the key's
# meaning: 7 8 9 4 5 6 1 2 3 0 and the decimal point, then / * - + and Enter.
KEYPAD_DIGIT_CODES = ["79", "80", "81", "83", "84", "85", "87", "88", "89", "90", "91"]
KEYPAD_WITH_NUM_LOCK = ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "."]
# The centre key without Num Lock stores a code the program drops: it is left out.
KEYPAD_WITHOUT_NUM_LOCK = ["home", "up", "pgup", "left", None, "right", "end", "down", "pgdn",
                           "ins", "del"]
KEYPAD_OPERATORS = [("106", "/"), ("63", "*"), ("82", "-"), ("86", "+"), ("104", "enter")]
ALONE = [("Shift alone", "Shift_L", "shift"), ("Ctrl alone", "Control_L", "ctrl"),
         ("Alt alone", "Alt_L", "alt")]


def _keypad(lock, names):
    cases = [("keypad %s (Num Lock %s)" % (digit, lock), code, name)
             for code, name, digit in zip(KEYPAD_DIGIT_CODES, names, KEYPAD_WITH_NUM_LOCK)
             if name]
    return cases + [("keypad %s (Num Lock %s)" % (name, lock), code, name)
                    for code, name in KEYPAD_OPERATORS]


# (label, what xdotool sends, zorabel-replay's name); None marks a Num Lock press.
CASES = (_with_modifiers(CURSOR_KEYS + FUNCTION_KEYS) + MAIN_KEYS + ALONE +
         _keypad("off", KEYPAD_WITHOUT_NUM_LOCK) + [None] +
         _keypad("on", KEYPAD_WITH_NUM_LOCK) + [None])


def expected_codes(build):
    names = [case[2] for case in CASES if case]
    out = subprocess.run([probe_path(build), "--expect"] + names, check=True,
                         capture_output=True, text=True).stdout.split()
    return dict(zip((case[0] for case in CASES if case), out))


def probe_path(build):
    return os.path.join(build, "tests", "terminals", "key-probe")


def _lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as said:
        return said.read().split()


def _wait_for(path, enough, seconds):
    end = time.time() + seconds
    while time.time() < end and not enough(_lines(path)):
        time.sleep(0.02)
    return _lines(path)


class _Reader:
    """The probe's lines, taken a key at a time: each key is sent once the one before it
    has been read, so that a key lost or kept by the terminal costs only itself."""

    def __init__(self, display, path, pid, delay_ms):
        self.display, self.path, self.seen, self.window, self.pid = display, path, 0, None, pid
        self.delay_ms = delay_ms

    def press(self, keys):
        self.display.keys(keys + [MARKER_KEY], self.delay_ms)
        lines = _wait_for(self.path, lambda lines: MARKER_CODE in lines[self.seen:],
                          MARKER_SECONDS)
        if MARKER_CODE not in lines[self.seen:]:
            return None
        end = lines.index(MARKER_CODE, self.seen)
        got, self.seen = lines[self.seen:end], end + 1
        return got

    def synchronise(self):
        """Markers until one comes through: the window has the keyboard."""
        for _ in range(SYNC_TRIES):
            self.window = self.display.focus(self.window, self.pid)
            if self.press([]) is not None:
                return True
        return False

    def recover(self):
        """After a key the terminal answered with a window of its own (help, a menu):
        Escape closes that, and what the Escape typed, if it reached the probe, is read."""
        self.display.keys(["Escape"], self.delay_ms)
        return self.synchronise()


def _presses(label, got):
    """A modifier's own press, which a terminal that reports it sends first, is dropped."""
    if got and "+" in label and label not in ALONE_LABELS:
        while len(got) > 1 and got[0] == "none":
            got = got[1:]
    return got


def probe(display, terminal_for, build, work, delay_ms=KEY_DELAY_MS):
    """Each case's label with what it should give and the presses it gave (None: lost).
    `delay_ms` parts a key from its marker: longer than the terminal holds an Escape."""
    out = os.path.join(work, "keys.txt")
    terminal = terminal_for([probe_path(build), out], work)
    got = {}
    num_lock_presses = 0
    try:
        reader = _Reader(display, out, terminal.process.pid, delay_ms)
        _wait_for(out, lambda lines: "ready" in lines, READY_SECONDS)
        in_step = reader.synchronise()
        for case in CASES if in_step else []:
            num_lock_presses += case is None
            presses = reader.press(["Num_Lock" if case is None else case[1]])
            if case:
                got[case[0]] = _presses(case[0], presses)
            if presses is None and not reader.recover():
                break
    finally:
        terminal.close()
        if num_lock_presses % 2:  # the next terminal starts with Num Lock off
            display.keys(["Num_Lock"], delay_ms)
    return {label: (code, got.get(label)) for label, code in expected_codes(build).items()}


ALONE_LABELS = {label for label, _, _ in ALONE}


def failures(results):
    """The keys that did not give their code, each with what came instead; the modifiers
    alone are not keys a terminal must send."""
    return {label: got for label, (code, got) in results.items()
            if got != [code] and label not in ALONE_LABELS}


def checked_count(results):
    return sum(1 for label in results if label not in ALONE_LABELS)


def shift_alone(results):
    return results["Shift alone"][1] == ["none"]
