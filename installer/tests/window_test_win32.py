#!/usr/bin/env python3
"""hxKavrinInstall.exe as a person uses it, under Wine on an X display (run inside xvfb-run).

The installer is started from a copy in a folder of its own. Everything it is told comes as
real X input (xdotool: mouse clicks, key presses, typed text); everything checked is what a
person sees: the window's controls, their places and texts as the desktop shows them (read by
installer_probe.exe from the Windows side), the files installed, the shell links read back
through IShellLinkW, and a screenshot kept beside the test's work folder.

    window_test_win32.py --installer EXE --probe EXE --payload ZIP --work FOLDER
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CAPTION = "澄衡产线视窗系统 - 安装程序"
LINK = "澄衡产线视窗系统.lnk"
ARGS = None


def run(*command, **options):
    """The command's output. Files, not pipes: Wine's server and desktop process, started by the
    first Wine command, keep what they inherit open long after the command ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        result = subprocess.run(command, stdout=out, stderr=err, **options)
        out.seek(0)
        err.seek(0)
        if result.returncode != 0:
            raise subprocess.CalledProcessError(result.returncode, command, out.read(), err.read())
        return out.read().decode("utf-8", "replace")


def winpath(path):
    return run("winepath", "-w", str(path)).strip()


def wait_for(what, check, timeout=60.0):
    end = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.2)


class Window:
    """One top-level window as the probe reports it."""

    def __init__(self, fields):
        self.window_class = fields[1]
        self.left, self.top, self.width, self.height = map(int, fields[2:6])
        self.buttons = fields[6]
        self.enabled = fields[7] == "1"
        self.controls = []

    def control(self, text=None, window_class=None):
        found = [c for c in self.controls
                 if (text is None or c["text"] == text)
                 and (window_class is None or c["class"].lower() == window_class.lower())]
        return found[0] if found else None

    def edits(self):
        """The edits from top to bottom: path, address, port."""
        return sorted((c for c in self.controls if c["class"].lower() == "edit"),
                      key=lambda c: c["top"])


def windows():
    """Every visible window with the installer's caption, the main window first."""
    result = []
    for line in run("wine", ARGS.probe, "windows", CAPTION).splitlines():
        fields = line.split("\t")
        if fields[0] == "window":
            result.append(Window(fields))
        elif fields[0] == "control" and result:
            left, top, width, height = map(int, fields[2:6])
            result[-1].controls.append({
                "class": fields[1], "left": left, "top": top, "width": width,
                "height": height, "enabled": fields[6] == "1", "focus": fields[7] == "1",
                "text": fields[8] if len(fields) > 8 else ""})
    result.sort(key=lambda w: w.window_class == "#32770")
    return result


def main_window():
    found = windows()
    return found[0] if found else None


def click(window, control):
    x = window.left + control["left"] + control["width"] // 2
    y = window.top + control["top"] + control["height"] // 2
    run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")


def type_into(window, edit, text):
    click(window, edit)
    run("xdotool", "key", "--delay", "50", "End", "shift+Home", "BackSpace")
    run("xdotool", "type", "--delay", "40", text)


def press(*keys):
    run("xdotool", "key", "--delay", "100", *keys)


def tree(folder):
    paths = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            paths.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return sorted(paths)


def x_windows():
    try:
        return set(run("xdotool", "search", "--onlyvisible", "--name", ".").split())
    except subprocess.CalledProcessError:
        return set()


def press_in_new_window(before, *keys):
    """Presses keys over the X window that appeared since `before` (a dialog of the installer)."""
    new = wait_for("a new window", lambda: x_windows() - before, 30)
    geometry = dict(line.split("=") for line in
                    run("xdotool", "getwindowgeometry", "--shell", sorted(new)[-1]).split())
    x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
    y = int(geometry["Y"]) + int(geometry["HEIGHT"]) // 4
    run("xdotool", "mousemove", "--sync", str(x), str(y))
    time.sleep(0.5)
    press(*keys)


class InstallerWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.abspath(ARGS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.download = os.path.join(cls.work, "download dir")
        cls.target = os.path.join(cls.work, "target dir", "HX Kavrin")
        cls.desktop = os.path.join(cls.work, "shell", "Desktop")
        cls.start_menu = os.path.join(cls.work, "shell", "Start Menu")
        os.makedirs(cls.download)
        cls.installer = os.path.join(cls.download, "hxKavrinInstall.exe")
        shutil.copy(ARGS.installer, cls.installer)
        cls.archive = cls.installer + ".zip"
        cls.payload = sorted(run("unzip", "-Z1", ARGS.payload).split())

        # A session started without this display must end first.
        subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Windows appear without a window manager; the user's shell folders are the test's own.
        run("wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N",
            "/f")
        for key in ("Shell Folders", "User Shell Folders"):
            for name, folder in (("Desktop", cls.desktop), ("Start Menu", cls.start_menu)):
                run("wine", "reg", "add",
                    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\" + key,
                    "/v", name, "/d", winpath(folder), "/f")
        cls.process = subprocess.Popen(["wine", cls.installer], cwd=cls.download,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the installer window", main_window, 120)

    @classmethod
    def tearDownClass(cls):
        window = main_window()
        if window:
            run("xdotool", "mousemove", str(window.left + 10), str(window.top - 10))
            press("alt+F4")
        try:
            cls.process.wait(30)
        except subprocess.TimeoutExpired:
            cls.process.kill()
        subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screenshot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(self.work, name + ".png")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_until_installed(self, port):
        record = os.path.join(self.target, "res", "local", "IMServerConf")

        def done():
            window = main_window()
            return (window and window.control(window_class="static", text="安装完成")
                    and os.path.exists(record) and os.path.getsize(record) > 0)

        wait_for("the installation", done, 180)
        with open(record, encoding="utf-8-sig") as file:
            stored = json.loads(file.read().split("\r\n")[0])
        self.assertEqual(stored["port"], port)
        return stored

    def test_1_window_shows_the_controls_in_their_places(self):
        window = main_window()
        self.screenshot("started")
        self.assertEqual((window.width, window.height), (553, 198))
        self.assertEqual(window.buttons, "close")  # fixed frame, only the close box
        expected = [  # class, text, left, top, width, height (None: the text's own size)
            ("button", "安装配置", 9, 8, 536, 129),
            ("static", "安装路径", 29, 37, None, None),
            ("edit", r"D:\Program Files\HXKavrin", 83, 33, 368, 20),
            ("button", "浏览", 457, 31, 75, 25),
            ("static", "服务端地址", 17, 67, None, None),
            ("edit", "127.0.0.1", 83, 63, 368, 20),
            ("static", "服务端端口", 17, 97, None, None),
            ("edit", "9280", 83, 93, 368, 20),
            ("button", "立即安装", 457, 62, 75, 51),
            ("static", "", 17, 143, 515, None),
            ("msctls_progress32", "", 17, 162, 515, 17),
        ]
        for window_class, text, left, top, width, height in expected:
            control = next((c for c in window.controls
                            if c["class"].lower() == window_class and c["left"] == left
                            and c["top"] == top), None)
            self.assertIsNotNone(control, (window_class, text, left, top))
            self.assertEqual(control["text"], text)
            if width:
                self.assertEqual(control["width"], width, text)
            if height:
                self.assertEqual(control["height"], height, text)

        # Tab order: address, port, path, browse, install, autostart, and round again.
        click(window, window.edits()[1])
        order = []
        for _ in range(7):
            focused = next(c for c in main_window().controls if c["focus"])
            order.append(focused["text"] if focused["class"].lower() == "button"
                         else "edit@%d" % focused["top"])
            press("Tab")
        self.assertEqual(order, ["edit@63", "edit@93", "edit@33", "浏览", "立即安装", "开机自动启动",
                                 "edit@63"])

    def test_2_cancelled_folder_browser_leaves_the_path(self):
        window = main_window()
        path = window.edits()[0]["text"]
        before = x_windows()
        click(window, window.control(text="浏览"))
        wait_for("the folder browser", lambda: not main_window().enabled, 30)
        press_in_new_window(before, "Escape")
        wait_for("the folder browser to close", lambda: main_window().enabled, 30)
        self.assertEqual(main_window().edits()[0]["text"], path)

    def test_3_install_as_typed(self):
        window = main_window()
        path, host, port = window.edits()
        type_into(window, path, winpath(self.target))
        type_into(window, host, "10.20.30.40")
        type_into(window, port, "9281")
        self.assertEqual([e["text"] for e in main_window().edits()],
                         [winpath(self.target), "10.20.30.40", "9281"])
        click(window, window.control(text="立即安装"))

        stored = self.wait_until_installed("9281")
        self.screenshot("installed")
        self.assertEqual(stored["IP"], "10.20.30.40")
        for name in self.payload:
            self.assertTrue(os.path.exists(os.path.join(self.target, name)), name)
        self.assertFalse(os.path.exists(self.archive))
        for folder in (self.desktop, self.start_menu):
            self.assertEqual(os.listdir(folder), [LINK])
            lines = dict(line.split("\t", 1) for line in
                         run("wine", ARGS.probe, "shortcut",
                             winpath(os.path.join(folder, LINK))).splitlines())
            self.assertEqual(lines["target"], winpath(self.target) + "\\HXKavrin.exe")
            self.assertEqual(lines["working"], winpath(self.target) + "\\")
        InstallerWindow.first_tree = tree(self.target)

    def test_4_install_again_leaves_one_copy(self):
        window = main_window()
        os.remove(os.path.join(self.target, "res", "local", "IMServerConf"))
        type_into(window, window.edits()[2], "9300")
        click(window, window.control(text="立即安装"))
        self.wait_until_installed("9300")
        self.assertEqual(tree(self.target), self.first_tree)
        self.assertEqual(tree(os.path.join(self.work, "shell")),
                         ["Desktop", "Desktop/" + LINK, "Start Menu", "Start Menu/" + LINK])
        self.assertFalse(os.path.exists(self.archive))

    def test_5_failure_is_shown_with_its_reason(self):
        window = main_window()
        blocked = os.path.join(self.work, "a file")
        with open(blocked, "w") as file:
            file.write("a file where a folder must go")
        type_into(window, window.edits()[0], winpath(blocked) + "\\sub")
        before = x_windows()
        click(window, window.control(text="立即安装"))
        box = wait_for("the error box", lambda: len(windows()) > 1 and windows()[1], 60)
        self.screenshot("failed")
        self.assertTrue(any("无法创建目录" in c["text"] for c in box.controls),
                        [c["text"] for c in box.controls])
        self.assertFalse(os.path.exists(self.archive))
        press_in_new_window(before, "Return")
        wait_for("the error box to close", lambda: len(windows()) == 1, 30)
        self.assertTrue(main_window().control(text="立即安装")["enabled"])

    def test_6_port_that_cannot_work_is_refused_by_name(self):
        window = main_window()
        target = os.path.join(self.work, "refused")
        type_into(window, window.edits()[0], winpath(target))
        type_into(window, window.edits()[2], "abc")
        before = x_windows()
        click(window, window.control(text="立即安装"))
        box = wait_for("the error box", lambda: len(windows()) > 1 and windows()[1], 60)
        self.screenshot("port refused")
        self.assertTrue(any("服务端端口" in c["text"] and "abc" in c["text"]
                            for c in box.controls), [c["text"] for c in box.controls])
        self.assertFalse(os.path.exists(target))
        self.assertFalse(os.path.exists(self.archive))
        press_in_new_window(before, "Return")
        wait_for("the error box to close", lambda: len(windows()) == 1, 30)
        self.assertTrue(main_window().control(text="立即安装")["enabled"])

    def test_7_desktop_shortcut_starts_the_program_in_its_installation_folder(self):
        # The probe stands in for the program the link names, and tells where it was started.
        program = os.path.join(self.target, "HXKavrin.exe")
        shutil.copy(ARGS.probe, program)
        started = os.path.join(self.target, "started.txt")
        link = winpath(os.path.join(self.desktop, LINK))
        # As the shell opens a link on a double click: "open" on the link file, from elsewhere.
        run("wine", "start", link, cwd=self.work)
        wait_for("the program the link names", lambda: os.path.exists(started), 60)
        with open(started, encoding="utf-8") as file:
            current, path = file.read().split("\t")
        self.assertEqual(current.rstrip("\\").lower(), winpath(self.target).rstrip("\\").lower())
        self.assertEqual(path.lower(), (winpath(self.target) + "\\HXKavrin.exe").lower())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--installer", "--probe", "--payload", "--work"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    os.environ.setdefault("WINEDEBUG", "-all")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
