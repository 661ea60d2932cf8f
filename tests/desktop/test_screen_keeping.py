"""The screen stays on while the dashboard shows: a stand-in inhibit service on a private session
bus records what the program asks for while a person minimises and restores its window."""

import ctypes
import os
import queue
import subprocess
import threading
import time
import unittest

from desktop import Kavrin, SharedServers, wait_until

MAIN = "澄衡产线视窗系统"
CELL_W, STRIP_H = 34, 24


class InhibitService:
    """A session bus of its own with the stand-in service on it; its calls as lines."""

    def __init__(self):
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.proc = subprocess.Popen([os.path.join(os.environ["KAVRIN_BIN"], "inhibit_stand_in")],
                                     env=env, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        assert self.next(10) == "ready"

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def next(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def close(self):
        for p in (self.proc, self.bus):
            p.terminate()
            p.wait(10)
            p.stdout.close()


class XScreenSaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


def screen_saver_on(display_name):
    """Whether the X server's own screen saver is active now."""
    xlib = ctypes.CDLL("libX11.so.6")
    xss = ctypes.CDLL("libXss.so.1")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                          ctypes.POINTER(XScreenSaverInfo)]
    display = xlib.XOpenDisplay(display_name.encode())
    info = XScreenSaverInfo()
    xss.XScreenSaverQueryInfo(display, xlib.XDefaultRootWindow(display), ctypes.byref(info))
    xlib.XCloseDisplay(display)
    return info.state == 1  # ScreenSaverOn


class ScreenKeeping(SharedServers):
    def start(self, args=()):
        self.service = InhibitService()
        self.addCleanup(self.service.close)
        self.server.clear()
        self.kavrin = Kavrin(self.x, self.server.port, args,
                             extra_env={"DBUS_SESSION_BUS_ADDRESS": self.service.address})
        self.addCleanup(self.kavrin.close)
        self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        return self.x.window(MAIN)

    def cell_centre(self, wid, from_right):
        info = self.x.info(wid)
        return info["x"] + info["w"] - from_right * CELL_W + CELL_W // 2, info["y"] + 16

    def test_held_while_shown_let_go_when_minimised_held_again_and_let_go_at_the_end(self):
        main = self.start()
        self.assertEqual(self.service.next(10), "inhibit 1 车间看图")
        self.assertIsNone(self.service.next(1))  # once, not on every change

        self.x.click(*self.cell_centre(main, 3))  # the minimise picture
        wait_until(lambda: not self.x.info(main)["mapped"], 10, 0.05, "the window minimised")
        self.assertEqual(self.service.next(10), "uninhibit 1")

        self.x.map_window(main)  # as a task bar brings it back
        wait_until(lambda: self.x.info(main)["mapped"], 10, 0.05, "the window shown again")
        self.assertEqual(self.service.next(10), "inhibit 2 车间看图")

        self.x.click(*self.cell_centre(main, 1))  # the close picture
        self.assertEqual(self.service.next(20), "uninhibit 2")
        self.assertEqual(self.kavrin.proc.wait(30), 0)
        self.assertIsNone(self.service.next(1))

    def test_without_a_session_bus_the_x_servers_own_screen_saver_is_held_off(self):
        self.x.run("xset", "s", "2", "0")  # blank after 2 s without input
        self.addCleanup(self.x.run, "xset", "s", "off")
        self.server.clear()
        self.kavrin = Kavrin(self.x, self.server.port,
                             extra_env={"DBUS_SESSION_BUS_ADDRESS": ""})
        self.addCleanup(self.kavrin.close)
        self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        main = self.x.window(MAIN)
        time.sleep(4)
        self.assertFalse(screen_saver_on(self.x.display), "blanked while the dashboard shows")

        self.x.click(*self.cell_centre(main, 3))  # minimised: the screen may blank again
        wait_until(lambda: not self.x.info(main)["mapped"], 10, 0.05, "the window minimised")
        wait_until(lambda: screen_saver_on(self.x.display), 8, 0.2, "the screen saver")

    def test_keep_screen_on_0_never_asks(self):
        main = self.start(["keepScreenOn=0"])
        self.assertIsNone(self.service.next(3))
        self.x.click(*self.cell_centre(main, 1))
        self.assertEqual(self.kavrin.proc.wait(30), 0)
        self.assertIsNone(self.service.next(1))


if __name__ == "__main__":
    unittest.main()
