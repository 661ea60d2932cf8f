"""The watchman over the real program: the browser process killed, stopped or failing comes back
by itself; the endings a person chooses do not."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from desktop import Kavrin, SharedServers, page, wait_until

MAIN = "澄衡产线视窗系统"
CELL_W, STRIP_H = 34, 24

# The dashboard reads the item it stored on an earlier start, stores it when it is missing, and
# reports what it found; with "#exit" in the server's answer it ends the program.
DASHBOARD_JS = """
window.addEventListener('load', async function () {
  var kept = null;
  try { kept = (await hxapi.invoke('getItem', {key: 'kept'})).content; } catch (e) {}
  if (!kept) { await hxapi.invoke('setItem', {key: 'kept', val: 'before'}); }
  report('loaded', {kept: kept});
});
"""
EXIT_JS = """
window.addEventListener('load', function () {
  report('loaded', {});
  setTimeout(function () { hxapi.invoke('exitApp'); }, 500);
});
"""

# The dashboard opens a second window at once and closes it after 10 s.
SECOND_WINDOW_JS = """
window.addEventListener('load', function () {
  var second = window.open('/second', 'second', 'left=50,top=50,width=300,height=200');
  report('loaded', {});
  setTimeout(function () { second.close(); report('closed', {}); }, 10000);
});
"""


def processes():
    """{pid: (ppid, state, arguments)} of every process."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{name}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        found[int(name)] = (int(fields[1]), fields[0], [a.decode(errors="replace") for a in args])
    return found


def browser_process(watchman_pid):
    """The watchman's child: the browser process (not an engine subprocess)."""
    for pid, (ppid, state, args) in processes().items():
        if ppid == watchman_pid and not any(a.startswith("--type=") for a in args):
            return pid
    return None


def descendants(root):
    table = processes()
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        kids = [p for p, (pp, _, _) in table.items() if pp == pid]
        tree.extend(kids)
        todo.extend(kids)
    return tree


class WatchedProgram(SharedServers):
    """A fresh program for each case."""

    def start(self, script=DASHBOARD_JS, args=(), extra_env=None):
        self.server.pages["/kavrin/"] = page("看板", script=script)
        self.server.pages["/second"] = page("第二个窗口")
        self.server.clear()
        self.stderr = tempfile.TemporaryFile()
        self.addCleanup(self.stderr.close)
        self.kavrin = Kavrin(self.x, self.server.port, args, stderr=self.stderr,
                             extra_env=extra_env)
        self.addCleanup(self.kavrin.close)
        self.server.wait_report(lambda r: r["kind"] == "loaded", 60)
        return self.x.window(MAIN)

    def messages(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def loaded_reports(self):
        with self.server.cond:
            return [r for r in self.server.reports if r["kind"] == "loaded"]

    def assertBackWithItsItem(self, old_window, since, within):
        """A new main window, whose dashboard found the item stored before, within `within` s."""
        report = self.server.wait_report(
            lambda r: r["kind"] == "loaded" and (r.get("kept") or "").strip() == "before", within)
        self.assertIsNotNone(report)
        # (X may give the new window the old one's id.)
        new = wait_until(lambda: self.x.windows_named(MAIN),
                         max(0.1, since + within - time.monotonic()), 0.1, "the main window")
        self.assertEqual(len(new), 1)
        self.assertLess(time.monotonic() - since, within)

    def test_killed_browser_process_is_back_within_five_seconds_with_its_items(self):
        window = self.start()
        child = browser_process(self.kavrin.proc.pid)
        self.assertIsNotNone(child)
        self.server.clear()
        killed_at = time.monotonic()
        os.kill(child, signal.SIGKILL)
        self.assertBackWithItsItem(window, killed_at, 5.0)
        self.assertIn("浏览器进程异常结束（信号 9），1 秒后重新启动", self.messages())
        self.assertIsNone(self.kavrin.proc.poll())

    def test_stopped_window_thread_is_ended_and_back_within_forty_seconds(self):
        # The real hang limit of 30 s.
        window = self.start()
        child = browser_process(self.kavrin.proc.pid)
        engine = descendants(child)
        self.assertTrue(engine)
        self.server.clear()
        stopped_at = time.monotonic()
        os.kill(child, signal.SIGSTOP)
        self.assertBackWithItsItem(window, stopped_at, 40.0)
        self.assertGreater(time.monotonic() - stopped_at, 29.0)
        self.assertIn("浏览器窗口 30 秒无响应，已结束浏览器进程，1 秒后重新启动", self.messages())
        def left():
            table = processes()
            return {pid: table[pid][1] for pid in engine + [child] if pid in table}

        try:
            wait_until(lambda: not left(), 5, 0.1, "the stopped program's processes gone")
        except AssertionError:
            self.fail(f"processes of the stopped program are left: {left()}")

    def test_over_a_low_ceiling_it_restarts_once_at_the_first_quiet_moment(self):
        # 50 MB is far below what the program needs; quiet after 4 s without input.
        self.start(SECOND_WINDOW_JS, ["memLimit=50"],
                   {"KAVRIN_WATCH_SAMPLE_SECONDS": "1", "KAVRIN_WATCH_QUIET_SECONDS": "4"})
        self.x.window("第二个窗口", 30)
        closed = self.server.wait_report(lambda r: r["kind"] == "closed", 30)
        closed_at = time.monotonic()
        self.assertEqual(len(self.loaded_reports()), 1, "restarted while two windows were open")
        self.assertIn("超过上限 50 MB，将在空闲时重新启动浏览器进程", self.messages())
        self.assertIsNotNone(closed)

        wait_until(lambda: len(self.loaded_reports()) == 2, 20, 0.2, "the restart")
        self.assertLess(time.monotonic() - closed_at, 10)
        self.x.window(MAIN, 30)
        # The fresh program is over the ceiling too: it is not restarted again and again.
        time.sleep(16)
        self.assertEqual(len(self.loaded_reports()), 2)
        self.assertEqual(self.messages().count("趁空闲重新启动浏览器进程"), 1, self.messages())

    def test_closing_by_the_close_picture_ends_with_zero_and_nothing_restarts(self):
        window = self.start()
        info = self.x.info(window)
        self.x.click(info["x"] + info["w"] - CELL_W // 2, info["y"] + STRIP_H // 2 + 4)
        self.assertEqual(self.kavrin.proc.wait(30), 0)
        time.sleep(2)
        self.assertEqual(self.x.windows_named(MAIN), [])
        self.assertEqual(len(self.loaded_reports()), 1)
        self.assertEqual(self.messages(), "")

    def test_exit_app_ends_with_zero_and_nothing_restarts(self):
        self.start(EXIT_JS)
        self.assertEqual(self.kavrin.proc.wait(30), 0)
        time.sleep(2)
        self.assertEqual(self.x.windows_named(MAIN), [])
        self.assertEqual(len(self.loaded_reports()), 1)
        self.assertEqual(self.messages(), "")


class FailingModule(unittest.TestCase):
    """The launcher beside a browser module that fails at once, or without one."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kavrin-watch-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        shutil.copy2(os.path.join(os.environ["KAVRIN_BIN"], "HXKavrin"), self.folder)
        self.exe = os.path.join(self.folder, "HXKavrin")

    def test_crash_loop_waits_longer_each_time_and_the_watchman_stays_small(self):
        shutil.copy2(os.path.join(os.environ["KAVRIN_TEST_LIB"], "libfailing_browser_module.so"),
                     os.path.join(self.folder, "libhxkavrin_browser.so"))
        proc = subprocess.Popen([self.exe, "isShowMenu=2"], stderr=subprocess.PIPE, text=True)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.wait, 10)
        lines = []
        for _ in range(4):
            line = proc.stderr.readline()
            lines.append((time.monotonic(), line))
        waits = [int(re.search(r"（退出码 1），(\d+) 秒后重新启动", line).group(1))
                 for _, line in lines]
        self.assertEqual(waits, [1, 2, 4, 8])
        for (t0, _), (t1, _), wait in zip(lines, lines[1:], waits):
            self.assertGreater(t1 - t0, wait - 0.3)
            self.assertLess(t1 - t0, wait + 1.0)
        with open(f"/proc/{proc.pid}/smaps_rollup") as f:
            private_kb = sum(int(line.split()[1]) for line in f
                             if line.startswith(("Private_Clean", "Private_Dirty")))
        self.assertLess(private_kb, 2048)
        self.assertIsNone(proc.poll())
        proc.terminate()
        self.assertEqual(proc.wait(10), -signal.SIGTERM)

    def test_missing_module_is_said_once_and_ends_with_three(self):
        out = subprocess.run([self.exe], capture_output=True, text=True, timeout=30)
        self.assertEqual(out.returncode, 3)
        self.assertEqual(out.stderr.count("无法加载浏览器模块"), 1, out.stderr)
        self.assertNotIn("重新启动", out.stderr)

    def test_configuration_only_start_starts_no_child(self):
        out = subprocess.run(["strace", "-f", "-qq", "-e", "trace=clone,clone3,fork,vfork",
                              self.exe, "cmd=10080", "ip=h", "port=1"],
                             capture_output=True, text=True, timeout=30) \
            if shutil.which("strace") else None
        if out is None:
            out = subprocess.run([self.exe, "cmd=10080", "ip=h", "port=1"], capture_output=True,
                                 text=True, timeout=30)
        else:
            self.assertNotIn("clone", out.stderr)
        self.assertEqual(out.returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "res", "local", "IMServerConf")))


if __name__ == "__main__":
    unittest.main()
