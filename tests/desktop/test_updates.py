"""Updates through the real program: the dashboard's server publishes a signed version of the
program; the program takes it, switches to it at a quiet moment and keeps the page's items, and a
release that fails at start is left by itself for the version before and never tried again."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from desktop import Kavrin, SharedServers, page, wait_until

MAIN = "澄衡产线视窗系统"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INSTALLED = "1.0.0.1"

# The dashboard reports the version the program says it is, and the item it stored on an earlier
# start (stored now when it is missing).
DASHBOARD_JS = """
window.addEventListener('load', async function () {
  var kept = null;
  try { kept = (await hxapi.invoke('getItem', {key: 'kept'})).content; } catch (e) {}
  if (!kept) { await hxapi.invoke('setItem', {key: 'kept', val: 'before'}); }
  var info = await hxapi.invoke('getHXDeviceInfo', {});
  report('loaded', {kept: kept, version: info.version, appVersion: info.appVersion});
});
"""


class Updates(SharedServers):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = tempfile.mkdtemp(prefix="kavrin-updates-")
        cls.key = os.path.join(cls.work, "update.key")
        cls.public_key = os.path.join(cls.work, "update.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", cls.key],
                       check=True, capture_output=True)
        subprocess.run(["openssl", "pkey", "-in", cls.key, "-pubout", "-out", cls.public_key],
                       check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        super().tearDownClass()

    def publish(self, version, browser_module=None):
        """Offers a package of the program's files as `version`, signed by the test's key; with
        `browser_module`, that file stands for the browser module."""
        package = os.path.join(self.work, f"kavrin-{version}.zip")
        version_file = os.path.join(self.work, "VERSION")
        with open(version_file, "w") as f:
            f.write(version + "\n")
        with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
            for name in Kavrin.FILES:
                source = os.path.join(os.environ["KAVRIN_BIN"], name)
                if browser_module and name == "libhxkavrin_browser.so":
                    source = browser_module
                z.write(source, name)
            z.write(version_file, "VERSION")
        manifest = subprocess.run(
            ["bash", os.path.join(ROOT, "scripts", "make-update.sh"), package, version, self.key],
            check=True, capture_output=True, text=True).stdout
        with open(package, "rb") as f:
            self.server.pages[f"/kavrin/update/{os.path.basename(package)}"] = f.read()
        self.server.pages["/kavrin/update/manifest.json"] = manifest
        return f"/kavrin/update/{os.path.basename(package)}"

    def start(self, without=()):
        self.server.pages["/kavrin/"] = page("看板", script=DASHBOARD_JS)
        self.server.clear()
        self.stderr = tempfile.TemporaryFile()
        self.addCleanup(self.stderr.close)

        def install(folder):
            with open(os.path.join(folder, "VERSION"), "w") as f:
                f.write(INSTALLED + "\n")
            os.makedirs(os.path.join(folder, "update-keys"))
            shutil.copy2(self.public_key, os.path.join(folder, "update-keys", "test.pem"))
            for name in without:
                os.remove(os.path.join(folder, name))

        # Quiet after 2 s without input; a check every 4 s after the first.
        self.kavrin = Kavrin(self.x, self.server.port, ["updateInterval=4"], stderr=self.stderr,
                             extra_env={"KAVRIN_WATCH_QUIET_SECONDS": "2"}, prepare=install)
        self.addCleanup(self.kavrin.close)

    def messages(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def loaded(self):
        with self.server.cond:
            return [r for r in self.server.reports if r["kind"] == "loaded"]

    def requests_of(self, path):
        with self.server.cond:
            return [r for r in self.server.requests if r.split("?")[0] == path]

    def test_the_offered_version_runs_and_the_dashboard_keeps_its_items(self):
        package = self.publish("1.0.0.2")
        self.start()
        first = self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        self.assertEqual(first["version"], INSTALLED)
        self.assertIsNone(first["kept"])

        updated = self.server.wait_report(
            lambda r: r["kind"] == "loaded" and r["version"] == "1.0.0.2", 90)
        self.assertEqual(updated["appVersion"], "1.0.0.2")
        self.assertEqual((updated["kept"] or "").strip(), "before")
        self.x.window(MAIN, 30)
        self.assertEqual(len(self.requests_of(package)), 1)
        messages = self.messages()
        self.assertIn("新版本已准备好，趁空闲重新启动浏览器进程", messages)
        self.assertIn("切换到新版本 1.0.0.2", messages)
        self.assertIn("版本 1.0.0.2 已验证并解压到", messages)
        # Unpacked beside the installed files, which stay as they were.
        folder = self.kavrin.folder
        self.assertTrue(os.path.isfile(os.path.join(folder, "versions", "1.0.0.2", "HXKavrin")))
        with open(os.path.join(folder, "VERSION")) as f:
            self.assertEqual(f.read().strip(), INSTALLED)
        self.assertFalse(os.path.exists(os.path.join(folder, "versions", "1.0.0.2", "res")))

    def test_a_release_failing_at_start_is_rolled_back_and_not_tried_again(self):
        failing = os.path.join(os.environ["KAVRIN_TEST_LIB"], "libfailing_browser_module.so")
        package = self.publish("1.0.0.3", browser_module=failing)
        self.start()
        self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        wait_until(lambda: len(self.loaded()) >= 2, 90, 0.2, "the dashboard back")
        back = self.loaded()[1]
        rolled_back_at = time.monotonic()
        self.assertEqual(back["version"], INSTALLED)
        self.assertEqual((back["kept"] or "").strip(), "before")
        messages = self.messages()
        self.assertIn("切换到新版本 1.0.0.3", messages)
        self.assertEqual(messages.count("浏览器进程异常结束（退出码 1）"), 2, messages)
        self.assertIn("新版本 1.0.0.3 10 分钟内崩溃了 3 次，已退回版本 （安装的版本），并标记为不可用",
                      messages)

        # Asked on: the manifest still offers it, and it is not fetched again.
        manifest = "/kavrin/update/manifest.json"
        seen = len(self.requests_of(manifest))
        wait_until(lambda: len(self.requests_of(manifest)) >= seen + 2, 30, 0.2, "two checks")
        self.assertEqual(len(self.requests_of(package)), 1)
        self.assertEqual(self.messages().count("切换到新版本"), 1, self.messages())
        self.assertEqual(len(self.loaded()), 2)
        self.assertLess(time.monotonic() - rolled_back_at, 60)

    def test_without_the_update_module_the_dashboard_runs_and_the_program_says_so_once(self):
        package = self.publish("1.0.0.2")
        self.start(without=["libhxkavrin_update.so"])
        self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        time.sleep(6)  # a check at the load, and the next one 4 s later
        self.x.window(MAIN, 5)
        self.assertEqual(self.messages().count("无法加载更新模块"), 1, self.messages())
        self.assertEqual(self.requests_of(package), [])
        self.assertEqual(len(self.loaded()), 1)


if __name__ == "__main__":
    unittest.main()
