"""The real programs on a real X server, driven and read as a person would.

An Xvfb server without a window manager, X input through XTest (xdotool), and only what a person
or a task bar sees: window names (_NET_WM_NAME), geometry, map state and screenshots. Pages come
from a local HTTP server of the test; they report what they see to that server.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SCREEN_W, SCREEN_H = 1600, 1000


def wait_until(check, timeout=20.0, step=0.05, what="condition"):
    """Polls `check` until it returns something true; returns that value."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


class XServer:
    """An Xvfb display of its own, with no window manager."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)

    def run(self, *args, check=True):
        out = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=30)
        if check and out.returncode != 0:
            raise RuntimeError(f"{args}: {out.stderr.strip()}")
        return out.stdout

    # --- what a task bar sees -------------------------------------------------------------

    def top_windows(self):
        """Ids of the root's children, in stacking order (bottom first)."""
        text = self.run("xwininfo", "-root", "-children")
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", text, re.M)]

    def name_of(self, wid):
        text = self.run("xprop", "-id", str(wid), "_NET_WM_NAME", check=False)
        m = re.search(r'= "(.*)"\s*$', text, re.S)
        if not m:
            return None
        return json.loads('"' + m.group(1) + '"')

    def info(self, wid):
        """Geometry and map state of a window."""
        text = self.run("xwininfo", "-id", str(wid), check=False)
        if "Absolute upper-left X" not in text:
            return None

        def number(label):
            return int(re.search(label + r":\s+(-?\d+)", text).group(1))

        return {
            "x": number("Absolute upper-left X"), "y": number("Absolute upper-left Y"),
            "w": number("Width"), "h": number("Height"),
            "mapped": "IsViewable" in text,
            "override": "Override Redirect State: yes" in text,
        }

    def named_windows(self):
        """{id: name} of the mapped top-level windows that carry a name."""
        result = {}
        for wid in self.top_windows():
            info = self.info(wid)
            if info and info["mapped"]:
                name = self.name_of(wid)
                if name is not None:
                    result[wid] = name
        return result

    def window(self, name, timeout=30.0, mapped=True):
        """The one window called exactly `name`."""

        def find():
            for wid in self.top_windows():
                if self.name_of(wid) == name:
                    info = self.info(wid)
                    if info and (info["mapped"] or not mapped):
                        return wid
            return None

        return wait_until(find, timeout, 0.1, f"window {name!r}")

    def windows_named(self, name):
        return [w for w, n in self.named_windows().items() if n == name]

    def popup_lists(self):
        """Mapped override-redirect windows: drop-down lists, menus, tooltips."""
        result = []
        for wid in self.top_windows():
            info = self.info(wid)
            if info and info["mapped"] and info["override"]:
                result.append((wid, info))
        return result

    # --- what a person does ----------------------------------------------------------------

    def move_mouse(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))

    def click(self, x, y, button=1):
        self.move_mouse(x, y)
        time.sleep(0.15)
        self.run("xdotool", "click", str(button))

    def tap(self, x, y):
        """A tap on a touch screen: the pointer jumps to (x, y) and presses there at once."""
        self.run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)), "click", "1")

    def close_box(self, wid):
        """What a window manager does when the close box of the window's frame is pressed: it
        asks the window to close (WM_DELETE_WINDOW)."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(self.display.encode())
        try:
            event = ClientMessage(type=33, window=wid, format=32)  # ClientMessage
            event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def drag(self, x, y, dx, dy, steps=8):
        self.move_mouse(x, y)
        time.sleep(0.1)
        self.run("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            self.move_mouse(x + dx * i / steps, y + dy * i / steps)
            time.sleep(0.03)
        self.run("xdotool", "mouseup", "1")

    def key(self, *keys):
        for k in keys:
            self.run("xdotool", "key", k)
            time.sleep(0.1)

    def type_text(self, text):
        self.run("xdotool", "type", "--delay", "30", text)

    def map_window(self, wid):
        """What a task bar does to bring back a minimised window where no window manager runs."""
        self.run("xdotool", "windowmap", str(wid))

    # --- what a person sees ----------------------------------------------------------------

    def grab(self, x, y, w, h):
        """Pixels of a screen rectangle, as rows of (r, g, b)."""
        data = subprocess.run(
            ["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8",
             "ppm:-"],
            env=self.env, capture_output=True, timeout=30, check=True).stdout
        parts = data.split(b"\n", 3)
        width, height = map(int, parts[1].split())
        raw = parts[3]
        return [[tuple(raw[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)]
                for r in range(height)]


    def enlarged(self, x, y, w, h, extra=()):
        """A screen rectangle as a grey PNG three times its size, for OCR."""
        shot = subprocess.run(
            ["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", "png:-"],
            env=self.env, capture_output=True, timeout=30, check=True).stdout
        return subprocess.run(["convert", "png:-", "-resize", "300%", "-colorspace", "Gray",
                               *extra, "png:-"],
                              input=shot, capture_output=True, timeout=30, check=True).stdout

    def read_text(self, x, y, w, h):
        """The text a person reads in a screen rectangle (OCR),
        without blanks. The rectangle's outer two pixels (frame lines) are left out."""
        image = self.enlarged(x + 2, y + 2, w - 4, h - 4,
                              ["-bordercolor", "white", "-border", "24"])
        text = subprocess.run(["tesseract", "stdin", "stdout", "-l", "chi_sim", "--psm", "6"],
                              input=image, capture_output=True, timeout=60).stdout
        return re.sub(r"\s+", "", text.decode(errors="replace"))


    def read_when(self, x, y, w, h, expected, timeout=20.0):
        """The text of a screen rectangle once it holds `expected` (see `reads`), or the last
        text read if it does not within `timeout`: a window is drawn a moment after it maps."""
        end = time.monotonic() + timeout
        while True:
            text = self.read_text(x, y, w, h)
            if reads(text, expected) or time.monotonic() > end:
                return text
            time.sleep(0.3)

    def words(self, x, y, w, h):
        """The words a person reads in a screen rectangle (OCR), each with its place on the
        screen: [(word, x, y, w, h)], line by line."""
        image = self.enlarged(x, y, w, h)
        table = subprocess.run(["tesseract", "stdin", "stdout", "-l", "eng", "--psm", "6", "tsv"],
                               input=image, capture_output=True, timeout=60).stdout
        found = []
        for line in table.decode(errors="replace").splitlines()[1:]:
            cells = line.split("\t")
            if len(cells) == 12 and cells[11].strip():
                left, top, width, height = (int(v) // 3 for v in cells[6:10])
                found.append((cells[11].strip(), x + left, y + top, width, height))
        return found


def reads(text, expected):
    """Whether OCR'd `text` holds `expected`, allowing one misread character in four."""
    n = len(expected)
    for i in range(max(1, len(text) - n + 1)):
        window = text[i:i + n]
        if sum(a == b for a, b in zip(window, expected)) * 4 >= n * 3:
            return True
    return False


def count_pixels(pixels, test):
    return sum(1 for row in pixels for p in row if test(p))


def is_dark(p):
    return max(p) < 180


class PageServer:
    """The dashboard server of a test: pages set by the test, reports posted by the pages."""

    def __init__(self):
        self.pages = {}
        self.reports = []
        self.requests = []
        self.gates = {}
        self.cond = threading.Condition()
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("#")[0]
                with server.cond:
                    server.requests.append(path)
                    server.cond.notify_all()
                gate = server.gates.get(path.split("?")[0])
                if gate is not None:
                    gate.wait(60)
                page = server.pages.get(path.split("?")[0])
                if page is None:
                    self.send_error(404)
                    return
                binary = isinstance(page, bytes)
                body = page if binary else page.encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream" if binary
                                 else "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass  # the page went away while its answer was held back

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                try:
                    report = json.loads(body.decode())
                except ValueError:
                    report = {"raw": body.decode(errors="replace")}
                with server.cond:
                    server.reports.append(report)
                    server.cond.notify_all()
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        for gate in self.gates.values():
            gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def gate(self, path):
        """Holds back answers to `path` until the returned event is set."""
        event = threading.Event()
        self.gates[path] = event
        return event

    def wait_report(self, match, timeout=30.0):
        """The first report for which `match(report)` is true (reports are kept)."""
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for r in self.reports:
                    if match(r):
                        return r
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no matching report; got {self.reports[-5:]}")
                self.cond.wait(left)

    def wait_request(self, prefix, timeout=30.0):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for r in self.requests:
                    if r.startswith(prefix):
                        return r
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no request {prefix}")
                self.cond.wait(left)

    def clear(self):
        with self.cond:
            self.reports.clear()
            self.requests.clear()


# Script every test page carries: report(kind, data) posts to the test's server.
REPORT_JS = """
function report(kind, data) {
  var body = JSON.stringify(Object.assign({kind: kind, href: location.href}, data || {}));
  fetch('/report', {method: 'POST', body: body, keepalive: true});
}
"""


def page(title, body="", script=""):
    return (f"<!doctype html><html><head><meta charset='utf-8'><title>{title}</title>"
            f"<script>{REPORT_JS}\n{script}</script></head><body>{body}</body></html>")


class SharedServers(unittest.TestCase):
    """One X server and one page server for all the cases of a class, the page server showing
    `dashboard` as the dashboard."""

    dashboard = page("看板", script="report('loaded')")

    @classmethod
    def setUpClass(cls):
        cls.x = XServer()
        cls.server = PageServer()
        cls.server.pages["/kavrin/"] = cls.dashboard

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.x.close()


class DashboardServer:
    """The bundled dashboard's own server (`dashboard_server`) on a free port."""

    def __init__(self):
        self.proc = subprocess.Popen(
            [os.path.join(os.environ["KAVRIN_BIN"], "dashboard_server"), "--port=0"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)", line)
        if not m:
            self.close()
            raise RuntimeError(f"dashboard_server did not start: {line!r}")
        self.port = int(m.group(1))

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class Kavrin:
    """The browser program, copied into a folder of its own and started on `server`."""

    FILES = ("HXKavrin", "libhxkavrin_browser.so", "libhxkavrin_engine.so",
             "libhxkavrin_update.so")

    def __init__(self, xserver, server_port, args=(), stderr=subprocess.DEVNULL, extra_env=None,
                 prepare=None):
        """`prepare(folder)`, when given, adds to the program's folder before it starts."""
        bin_dir = os.environ["KAVRIN_BIN"]
        self.folder = tempfile.mkdtemp(prefix="kavrin-desktop-")
        for name in self.FILES:
            shutil.copy2(os.path.join(bin_dir, name), self.folder)
        if prepare:
            prepare(self.folder)
        self.exe = os.path.join(self.folder, "HXKavrin")
        env = dict(xserver.env, QTWEBENGINE_DISABLE_SANDBOX="1", QT_QPA_PLATFORM="xcb")
        env.pop("QT_QPA_PLATFORMTHEME", None)
        env.update(extra_env or {})
        self.env = env
        subprocess.run([self.exe, "cmd=10080", "ip=127.0.0.1", f"port={server_port}"],
                       env=env, check=True, timeout=30)
        self.proc = subprocess.Popen([self.exe, *args], env=env, cwd=self.folder,
                                     stdout=subprocess.DEVNULL, stderr=stderr,
                                     start_new_session=True)

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(15)
        shutil.rmtree(self.folder, ignore_errors=True)
