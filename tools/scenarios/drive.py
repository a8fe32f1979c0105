"""Drives the real Landscribe program on a virtual X display.

Everything goes through the X server the way a user's hands would: xdotool
moves the pointer, clicks and types; ImageMagick's import reads the screen
back. Nothing here
calls into the program: the scenarios check what the screen shows and what
the program left on disk (through scenario_data).
"""

import ctypes
import hashlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


class ScenarioFailed(Exception):
    pass


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


class Screen:
    """A screen grab: width, height and 8-bit R, G, B pixels."""

    def __init__(self, data, width, height):
        if len(data) < width * height * 3:
            raise ScenarioFailed("the screen grab is short")
        self.width, self.height = width, height
        self.bpl = width * 3
        self.pixels = data

    def pixel(self, x, y):
        o = y * self.bpl + x * 3
        p = self.pixels[o:o + 3]
        return (p[0], p[1], p[2])

    def region(self, x, y, w, h):
        rows = []
        for r in range(y, y + h):
            o = r * self.bpl + x * 3
            rows.append(self.pixels[o:o + w * 3])
        return b"".join(rows)

    def rows(self, x, y, w, h):
        return [self.pixels[r * self.bpl + x * 3:r * self.bpl + (x + w) * 3] for r in range(y, y + h)]

    def colours(self, x, y, w, h, step=4):
        """The distinct colours of a region, sampled every step pixels."""
        seen = {}
        for r in range(y, y + h, step):
            for c in range(x, x + w, step):
                p = self.pixel(c, r)
                seen[p] = seen.get(p, 0) + 1
        return seen


def nearly_same(a, b, rows=24):
    """Two lists of pixel rows differ in at most `rows` rows: a text caret
    blinking in a focused field is not a change of the picture."""
    if a is None or b is None or len(a) != len(b):
        return False
    return sum(1 for p, q in zip(a, b) if p != q) <= rows


class Display:
    """Xvfb with a window manager, so that windows have frames and stacking
    as on a desktop."""

    def __init__(self, size="1600x1200"):
        self.size = size
        self.work = tempfile.mkdtemp(prefix="ls-display-")
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", size + "x24", "-nolisten", "tcp"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(wfd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        if not number.strip():
            raise ScenarioFailed("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env["DISPLAY"] = self.name
        for k in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            self.env.pop(k, None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)

    def close(self):
        for p in (self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    def x(self, *args):
        return subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    # The grabs go through ImageMagick's import, which composes windows of
    # every visual (xwd of the root shows the toolkit's 32-bit windows black).
    def grab(self):
        w, h = (int(v) for v in self.size.split("x"))
        return Screen(self.x("import", "-window", "root", "-depth", "8", "rgb:-"), w, h)

    def save(self, path):
        self.x("import", "-window", "root", path)

    # The pointer's shape, as the X server shows it (XFixes): the program
    # shows its hourglass (an animated one in the display's cursor theme)
    # while it draws or works, and a still cursor of its own when idle.
    def cursor(self):
        """A digest of the pointer's picture now."""
        if not hasattr(self, "_xfixes"):
            x11, xf = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXfixes.so.3")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x11.XFree.argtypes = [ctypes.c_void_p]
            xf.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
            xf.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
            conn = x11.XOpenDisplay(self.name.encode())
            if not conn:
                raise ScenarioFailed("cannot reach the display %s for the pointer" % self.name)
            self._xfixes = (x11, xf, conn)
        x11, xf, conn = self._xfixes
        got = xf.XFixesGetCursorImage(conn)
        if not got:
            return ""
        im = got.contents
        pixels = ctypes.string_at(im.pixels, ctypes.sizeof(ctypes.c_ulong) * im.width * im.height)
        x11.XFree(got)
        return "%dx%d:%s" % (im.width, im.height, hashlib.md5(pixels).hexdigest())


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class Program:
    """One run of Landscribe, from a private copy of the program's folder
    (its classification, symbol libraries and workspace file stay there)."""

    def __init__(self, display, bindir, args, cwd, log):
        self.d = display
        self.bindir = bindir
        self.started = time.time()
        self.log = open(log, "a")
        self.proc = subprocess.Popen([os.path.join(bindir, "Landscribe")] + list(args), cwd=cwd, env=display.env,
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.alive():
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.log.close()

    def wait_exit(self, timeout=20):
        try:
            self.proc.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    # Windows -------------------------------------------------------------

    def windows(self):
        """Visible top-level windows: {id: title}."""
        out = self.d.x("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", ".")
        wins = {}
        for w in out.split():
            name = self.d.x("xdotool", "getwindowname", w.decode()).decode("utf-8", "replace").strip()
            if name:
                wins[w.decode()] = name
        return wins

    def find(self, pattern):
        for w, name in self.windows().items():
            if re.search(pattern, name):
                return w
        return None

    def wait_window(self, pattern, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.alive():
                raise ScenarioFailed("the program ended while waiting for a window '%s'" % pattern)
            w = self.find(pattern)
            if w:
                time.sleep(0.3)
                return w
            time.sleep(0.2)
        raise ScenarioFailed("no window '%s' within %d s (visible: %s)" % (pattern, timeout, list(self.windows().values())))

    def active(self):
        out = self.d.x("xprop", "-root", "_NET_ACTIVE_WINDOW").decode()
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(m.group(1), 16) if m else 0

    def wait_ready(self, pattern, timeout=120):
        """A window that is up, has the keyboard and is drawn (not the black
        of a window the program has not painted yet, and still twice in a
        row): only then is a dialog typed into or clicked, since a click that
        comes early lands on the window below."""
        w = self.wait_window(pattern, timeout)
        deadline = time.time() + timeout
        last, same = None, 0
        while time.time() < deadline:
            x, y, width, height = self.origin(w)
            s = self.d.grab()
            box = (max(x, 0), max(y, 0), min(width, s.width - max(x, 0)), min(height, s.height - max(y, 0)))
            colours = s.colours(*box, step=3)
            black = colours.get((0, 0, 0), 0) > 0.5 * sum(colours.values())
            rows = s.rows(*box)
            same = same + 1 if nearly_same(rows, last) and not black and self.active() == int(w) else 0
            last = rows
            if same >= 2:
                return w
            time.sleep(0.2)
        raise ScenarioFailed("the window '%s' did not become ready within %d s (active %s)"
                             % (pattern, timeout, hex(self.active())))

    def wait_gone(self, pattern, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.find(pattern):
                return
            time.sleep(0.2)
        raise ScenarioFailed("the window '%s' did not close within %d s" % (pattern, timeout))

    def origin(self, wid):
        """The screen position of a window's client area."""
        out = self.d.x("xwininfo", "-id", wid).decode()
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
        w = int(re.search(r"Width:\s+(\d+)", out).group(1))
        h = int(re.search(r"Height:\s+(\d+)", out).group(1))
        return x, y, w, h

    # Hands ---------------------------------------------------------------

    def click(self, x, y, button=1, mods=None, wait=0.25):
        cmd = ["xdotool", "mousemove", str(int(x)), str(int(y))]
        if mods:
            cmd += ["keydown", mods]
        cmd += ["click", str(button)]
        if mods:
            cmd += ["keyup", mods]
        self.d.x(*cmd)
        time.sleep(wait)

    def drag(self, x1, y1, x2, y2, button=1, steps=8):
        self.d.x("xdotool", "mousemove", str(x1), str(y1), "mousedown", str(button))
        for i in range(1, steps + 1):
            self.d.x("xdotool", "mousemove", str(int(x1 + (x2 - x1) * i / steps)), str(int(y1 + (y2 - y1) * i / steps)))
            time.sleep(0.03)
        self.d.x("xdotool", "mouseup", str(button))
        time.sleep(0.25)

    def move(self, x, y):
        self.d.x("xdotool", "mousemove", str(int(x)), str(int(y)))

    def key(self, *keys, wait=0.25):
        self.d.x("xdotool", "key", "--delay", "60", *keys)
        time.sleep(wait)

    def type(self, text, wait=0.25):
        self.d.x("xdotool", "type", "--delay", "40", text)
        time.sleep(wait)

    # Looking -------------------------------------------------------------

    def wait_idle(self, timeout=600, still=2.0):
        """Waits until the pointer has kept one picture for `still` seconds:
        the program's hourglass moves while it draws, and a click on the
        map surface during a drawing pass is not taken."""
        deadline = time.time() + timeout
        last, since = None, time.time()
        while time.time() < deadline:
            now = self.d.cursor()
            if now != last:
                last, since = now, time.time()
            elif time.time() - since >= still:
                return
            time.sleep(0.1)
        raise ScenarioFailed("the program kept its hourglass for %d s" % timeout)

    def settle(self, timeout=60, quiet=2, region=None):
        """Waits until the screen stops changing (nearly equal grabs in a row
        `quiet` times over, a blinking caret aside); returns the last grab."""
        deadline = time.time() + timeout
        last, same = None, 0
        while time.time() < deadline:
            s = self.d.grab()
            rows = s.rows(*(region or (0, 0, s.width, s.height)))
            same = same + 1 if nearly_same(rows, last) else 0
            last = rows
            if same >= quiet:
                return s
            time.sleep(0.15)
        raise ScenarioFailed("the screen kept changing for %d s" % timeout)
