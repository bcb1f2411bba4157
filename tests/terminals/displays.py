"""The display servers the terminal matrix opens its terminals on: an X server (Xvfb, keys by
xdotool, pictures by xwd) and a headless Wayland compositor (sway, keys by wtype, pictures by
grim). Both take key names as xdotool spells them and give pictures as binary PPM.
"""
import os
import pwd
import shutil
import subprocess
import tempfile
import time

SCREEN = (1024, 768)
# A server, or a window on it, that has not come up in this time will not.
START_SECONDS = 20
# What the matrix's terminals must not inherit from the environment it runs in.
INHERITED = ("TERM", "COLORTERM", "TMUX", "STY", "ZORABEL_PLAIN_TERMINAL", "WAYLAND_DISPLAY",
             "DISPLAY", "TERMINFO", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")


def run(argv, **kwargs):
    return subprocess.run(argv, check=False, capture_output=True, **kwargs)


def base_env(extra):
    env = {k: v for k, v in os.environ.items() if k not in INHERITED}
    env.update({"LIBGL_ALWAYS_SOFTWARE": "1", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    env.update(extra)
    return env


class XDisplay:
    """An X server of the matrix's own, and what it shows."""

    kind = "x"

    def __init__(self):
        read, write = os.pipe()
        # Without -noreset the server resets whenever its last client leaves, between two
        # terminals, and a terminal that connects meanwhile cannot open the display.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as answer:
            self.name = ":" + answer.readline().strip()

    def env(self, extra=None):
        return base_env({"DISPLAY": self.name, **(extra or {})})

    def shot(self):
        xwd = run(["xwd", "-root", "-silent"], env=self.env()).stdout
        return run(["xwdtopnm"], input=xwd).stdout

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
        end = time.time() + START_SECONDS
        while window is None and time.time() < end:
            window = self.window_of(pid)
            if window is None:
                time.sleep(0.1)
        if window:
            run(["xdotool", "windowfocus", window], env=self.env())
        return window

    def window_of(self, pid):
        window = self.window_by_pid(pid)
        if window:
            return window
        where = run(["xdotool", "getmouselocation", "--shell"], env=self.env()).stdout
        window = dict(line.split("=", 1) for line in where.decode().split()).get("WINDOW")
        return None if window in (None, "0") else window

    def window_by_pid(self, pid):
        if pid is None:
            return None
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                    env=self.env()).stdout.split()
        return found[-1].decode() if found else None

    def geometry(self, pid):
        """The left, top, width and height of the process's own window, once it has one."""
        end = time.time() + START_SECONDS
        while time.time() < end:
            window = self.window_by_pid(pid)
            if window:
                said = run(["xdotool", "getwindowgeometry", "--shell", window],
                           env=self.env()).stdout.decode()
                values = dict(line.split("=", 1) for line in said.split())
                return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            time.sleep(0.1)
        return None

    def key(self, name):
        run(["xdotool", "key", name], env=self.env())

    def keys(self, names, delay_ms):
        run(["xdotool", "key", "--delay", str(delay_ms)] + names, env=self.env())

    def close(self):
        self.server.terminate()
        self.server.wait()


# The keypad by the X key codes keys.py names it by: the key symbol it gives with Num Lock
# off and with it on.
KEYPAD = {"79": ("KP_Home", "KP_7"), "80": ("KP_Up", "KP_8"), "81": ("KP_Prior", "KP_9"),
          "83": ("KP_Left", "KP_4"), "84": ("KP_Begin", "KP_5"), "85": ("KP_Right", "KP_6"),
          "87": ("KP_End", "KP_1"), "88": ("KP_Down", "KP_2"), "89": ("KP_Next", "KP_3"),
          "90": ("KP_Insert", "KP_0"), "91": ("KP_Delete", "KP_Decimal"),
          "106": ("KP_Divide",) * 2, "63": ("KP_Multiply",) * 2, "82": ("KP_Subtract",) * 2,
          "86": ("KP_Add",) * 2, "104": ("KP_Enter",) * 2}
MODIFIERS = {"shift": "shift", "ctrl": "ctrl", "alt": "alt"}


class WaylandDisplay:
    """A headless sway of the matrix's own: its windows float at the top left with no border,
    as an X terminal does without a window manager. sway will not run as root, so it runs as
    nobody in a runtime directory of nobody's; the terminals run as the matrix does, in one of
    their own (a sound library in the reader warns on the terminal of a directory it does not
    own), and reach sway by its socket's full path."""

    kind = "wayland"

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="zorabel-wayland-")
        nobody = pwd.getpwnam("nobody")
        os.chown(self.runtime, nobody.pw_uid, nobody.pw_gid)
        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 resolution %dx%d position 0 0\n"
                      "xwayland disable\n"
                      "default_border none\n"
                      "default_floating_border none\n"
                      "for_window [app_id=\".*\"] floating enable, move position 0 0\n" % SCREEN)
        env = base_env({"HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
                        "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                        "WLR_RENDERER": "pixman"})
        self.server = subprocess.Popen(
            ["setpriv", "--reuid", str(nobody.pw_uid), "--regid", str(nobody.pw_gid),
             "--clear-groups", "sway", "-c", config],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.name = os.path.join(self.runtime, self._socket())
        self.client_runtime = tempfile.mkdtemp(prefix="zorabel-wayland-clients-")
        self.keyboard = self._hold_keyboard()
        # wtype's keyboard has no lock keys: the keypad's meaning is kept here instead.
        self.num_lock = False

    def _socket(self):
        end = time.time() + START_SECONDS
        while time.time() < end:
            for name in os.listdir(self.runtime):
                if name.startswith("wayland-") and not name.endswith(".lock"):
                    return name
            if self.server.poll() is not None:
                break
            time.sleep(0.05)
        self.close()
        raise RuntimeError("sway did not start")

    def _hold_keyboard(self):
        """A keyboard on the seat for the display's life. A seat without one (the headless
        back end has none) gains it with the first wtype, and the window to which sway then
        offers it binds it too late for that key."""
        keyboard = subprocess.Popen(["wtype", "-s", str(10 ** 9)], env=self.env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.time() + START_SECONDS
        while time.time() < end and keyboard.poll() is None:
            ipc = self._ipc()
            if ipc and b'"keyboard"' in run(["swaymsg", "-s", ipc, "-t", "get_inputs"],
                                            env=self.env()).stdout:
                return keyboard
            time.sleep(0.05)
        keyboard.kill()
        self.close()
        raise RuntimeError("sway took no keyboard")

    def _ipc(self):
        return next((os.path.join(self.runtime, name) for name in os.listdir(self.runtime)
                     if name.startswith("sway-ipc.")), None)

    def env(self, extra=None):
        return base_env({"WAYLAND_DISPLAY": self.name, "XDG_RUNTIME_DIR": self.client_runtime,
                         **(extra or {})})

    def shot(self):
        return run(["grim", "-t", "ppm", "-"], env=self.env()).stdout

    def point(self):
        """No pointer: sway gives the keyboard to the newest window."""

    def unpoint(self):
        pass

    def focus(self, window=None, pid=None):
        return "focused"

    def _events(self, name):
        if name == "Num_Lock":
            self.num_lock = not self.num_lock
            return []
        *held, key = name.split("+")
        if key in KEYPAD:
            key = KEYPAD[key][self.num_lock]
        held = [MODIFIERS[m.lower()] for m in held]
        return ([a for m in held for a in ("-M", m)] + ["-k", key] +
                [a for m in reversed(held) for a in ("-m", m)])

    def key(self, name):
        self.keys([name], 0)

    def keys(self, names, delay_ms):
        events = []
        for name in names:
            if events:
                events += ["-s", str(delay_ms)]
            events += self._events(name)
        if events:
            run(["wtype"] + events, env=self.env())

    def close(self):
        if getattr(self, "keyboard", None):
            self.keyboard.kill()
            self.keyboard.wait()
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)
        if getattr(self, "client_runtime", None):
            shutil.rmtree(self.client_runtime, ignore_errors=True)
