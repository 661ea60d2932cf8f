"""The session starts the dashboard: the real installer, used through its window, writes the
autostart entry (once, also after a second installation), and that entry, started the way the
desktop starts it, shows the dashboard."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from desktop import SharedServers, wait_until

MAIN = "澄衡产线视窗系统"
INSTALLER = "澄衡产线视窗系统 - 安装程序"
GROUP = (9, 8)  # the group box inside the window


class Autostart(SharedServers):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kavrin-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.env = dict(self.x.env, HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/.config",
                        XDG_DATA_HOME=f"{self.home}/.local/share", QT_QPA_PLATFORM="xcb",
                        QTWEBENGINE_DISABLE_SANDBOX="1")
        self.env.pop("QT_QPA_PLATFORMTHEME", None)
        download = os.path.join(self.home, "download")
        os.makedirs(download)
        self.installer = os.path.join(download, "hxKavrinInstall")
        shutil.copy2(os.path.join(os.environ["KAVRIN_BIN"], "hxKavrinInstall"), self.installer)
        self.folder = os.path.join(self.home, ".local", "opt", "HXKavrin")
        self.entry = os.path.join(self.home, ".config", "autostart", MAIN + ".desktop")
        self.addCleanup(self.end_installed_program)

    def end_installed_program(self):
        program = os.path.join(self.folder, "HXKavrin")
        for name in os.listdir("/proc"):
            try:
                if name.isdigit() and os.readlink(f"/proc/{name}/exe") == program:
                    with open(f"/proc/{name}/cmdline", "rb") as f:
                        if b"--type=" not in f.read():
                            os.kill(int(name), signal.SIGTERM)
            except OSError:
                pass

    def field(self, window, left, top):
        """Clicks into an edit of the group box and empties it."""
        info = self.x.info(window)
        self.x.click(info["x"] + GROUP[0] + left + 100, info["y"] + GROUP[1] + top + 10)
        self.x.key("ctrl+a", "BackSpace")

    def install_through_the_window(self):
        proc = subprocess.Popen([self.installer], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            window = self.x.window(INSTALLER, 30)
            time.sleep(0.5)
            self.field(window, 74, 55)
            self.x.type_text("127.0.0.1")
            self.field(window, 74, 85)
            self.x.type_text(str(self.server.port))
            info = self.x.info(window)
            self.x.click(info["x"] + GROUP[0] + 448 + 37, info["y"] + GROUP[1] + 54 + 25)
            record = os.path.join(self.folder, "res", "local", "IMServerConf")
            wait_until(lambda: os.path.exists(self.entry) and os.path.exists(record), 60, 0.2,
                       "the autostart entry and the server record")
            time.sleep(1)
        finally:
            proc.terminate()
            proc.wait(10)

    def test_the_autostart_entry_is_written_once_and_starts_the_dashboard(self):
        self.install_through_the_window()
        self.install_through_the_window()  # a second installation over the first
        self.assertEqual(os.listdir(os.path.dirname(self.entry)), [MAIN + ".desktop"])

        # Started as a desktop session starts its autostart entries.
        self.server.clear()
        subprocess.run(["gio", "launch", self.entry], env=self.env, check=True, timeout=30)
        self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        self.x.window(MAIN, 30)


if __name__ == "__main__":
    unittest.main()
