"""Each window of HXKavrin as a person uses it, on a bare X server, through real input."""

import os
import re
import shutil
import struct
import tempfile
import time
import unittest

from desktop import (SCREEN_H, SCREEN_W, DashboardServer, Kavrin, PageServer, XServer,
                     count_pixels, is_dark, page, reads, wait_until)

MAIN = "澄衡产线视窗系统"
CELL_W, STRIP_H = 34, 24


class DesktopCase(unittest.TestCase):
    """One X server, one page server and one running program per scenario."""

    dashboard = page("看板")
    extra_pages = {}

    @classmethod
    def setUpClass(cls):
        cls.x = XServer()
        cls.server = PageServer()
        cls.server.pages["/kavrin/"] = cls.dashboard
        cls.server.pages.update(cls.extra_pages)
        cls.prepare()
        cls.kavrin = Kavrin(cls.x, cls.server.port)

    @classmethod
    def tearDownClass(cls):
        cls.kavrin.close()
        cls.server.close()
        cls.x.close()

    @classmethod
    def prepare(cls):
        """Sets the page server up before the program starts."""

    def geometry(self, wid):
        info = self.x.info(wid)
        return (info["x"], info["y"], info["w"], info["h"])

    def wait_geometry(self, wid, expected):
        wait_until(lambda: self.geometry(wid) == expected, 10, 0.05,
                   f"geometry {expected}, have {self.geometry(wid)}")

    def cell(self, wid, from_right):
        """The caption cell `from_right` cells from the window's right edge, as pixels."""
        x, y, w, _ = self.geometry(wid)
        return self.x.grab(x + w - from_right * CELL_W, y + 1, CELL_W, STRIP_H - 2)

    def cell_centre(self, wid, from_right, header=STRIP_H):
        x, y, w, _ = self.geometry(wid)
        return x + w - from_right * CELL_W + CELL_W // 2, y + min(header, STRIP_H) // 2 + 4

    def assertGlyph(self, pixels, what):
        self.assertGreater(count_pixels(pixels, is_dark), 8, f"no picture in the {what} cell")

    def rest_mouse(self, wid):
        x, y, w, h = self.geometry(wid)
        self.x.move_mouse(x + w // 2, y + h // 2)
        time.sleep(0.4)


class MainWindowTest(DesktopCase):
    dashboard = page("看板", script="report('loaded')")

    def test_open_maximise_restore_minimise_move_resize_and_settings(self):
        x = self.x
        self.server.wait_report(lambda r: r["kind"] == "loaded")
        main = x.window(MAIN)
        left, top = (SCREEN_W - 1100) // 2, (SCREEN_H - 750) // 2
        self.wait_geometry(main, (left, top, 1100, 750))

        self.rest_mouse(main)
        max_picture, min_picture = self.cell(main, 2), self.cell(main, 3)
        self.assertGlyph(max_picture, "maximise")
        self.assertGlyph(min_picture, "minimise")

        # Maximise by the picture: the whole screen width and work-area height, and the restore
        # picture where the maximise picture was, also after the mouse has left it.
        x.click(*self.cell_centre(main, 2))
        self.wait_geometry(main, (0, 0, SCREEN_W, SCREEN_H))
        self.rest_mouse(main)
        restore_picture = self.cell(main, 2)
        self.assertGlyph(restore_picture, "restore")
        self.assertNotEqual(restore_picture, max_picture)

        # Hovering the restore picture and leaving it keeps a picture in the cell.
        x.move_mouse(*self.cell_centre(main, 2))
        time.sleep(0.3)
        self.rest_mouse(main)
        self.assertEqual(self.cell(main, 2), restore_picture)

        # Restore: back to the place and the picture of the start.
        x.click(*self.cell_centre(main, 2))
        self.wait_geometry(main, (left, top, 1100, 750))
        self.rest_mouse(main)
        self.assertEqual(self.cell(main, 2), max_picture)

        # Minimise: off the screen; mapped again (as a task bar does) it comes back as it was.
        x.click(*self.cell_centre(main, 3))
        wait_until(lambda: not x.info(main)["mapped"], 10, 0.05, "the window minimised")
        x.map_window(main)
        wait_until(lambda: x.info(main)["mapped"], 10, 0.05, "the window shown again")
        self.wait_geometry(main, (left, top, 1100, 750))
        self.rest_mouse(main)
        self.assertEqual(self.cell(main, 2), max_picture)
        self.assertEqual(self.cell(main, 3), min_picture)

        # Minimised while maximised, it comes back maximised with the restore picture.
        x.click(*self.cell_centre(main, 2))
        self.wait_geometry(main, (0, 0, SCREEN_W, SCREEN_H))
        x.click(*self.cell_centre(main, 3))
        wait_until(lambda: not x.info(main)["mapped"], 10, 0.05, "the window minimised")
        x.map_window(main)
        wait_until(lambda: x.info(main)["mapped"], 10, 0.05, "the window shown again")
        self.wait_geometry(main, (0, 0, SCREEN_W, SCREEN_H))
        self.rest_mouse(main)
        self.assertEqual(self.cell(main, 2), restore_picture)
        x.click(*self.cell_centre(main, 2))
        self.wait_geometry(main, (left, top, 1100, 750))

        # Moved by the title strip (below the top resize band, away from the pictures).
        x.drag(left + 400, top + 17, 40, 30)
        self.wait_geometry(main, (left + 40, top + 30, 1100, 750))
        left, top = left + 40, top + 30

        # Resized from the right frame line and from the bottom-right corner, never below
        # 1000 x 700; the pictures keep their distance to the right edge.
        x.drag(left + 1099, top + 400, 60, 0)
        self.wait_geometry(main, (left, top, 1160, 750))
        x.drag(left + 1159, top + 749, -400, -300)
        self.wait_geometry(main, (left, top, 1000, 700))
        self.rest_mouse(main)
        self.assertEqual(self.cell(main, 2), max_picture)
        self.assertGlyph(self.cell(main, 1), "close")

        # The gear opens the settings dialog; a new port reloads the page from there.
        other = PageServer()
        self.addCleanup(other.close)
        other.pages["/kavrin/"] = page("另一个看板", script="report('loaded')")
        x.click(*self.cell_centre(main, 4))
        dialog = x.window("登录配置")
        dx, dy, dw, dh = self.geometry(dialog)
        self.assertEqual((dw, dh), (570, 273))
        x.click(dx + 182 + 100, dy + 165 + 14)
        x.key("ctrl+a", "BackSpace")
        x.type_text(str(other.port))
        x.click(dx + 265 + 68, dy + 217 + 16)
        other.wait_report(lambda r: r["kind"] == "loaded")
        wait_until(lambda: not x.windows_named("登录配置"), 10, 0.1, "the dialog closed")
        self.assertEqual(x.name_of(main), MAIN)


class CaptionTapTest(DesktopCase):
    """Taps: the pointer jumps onto a caption picture and presses at once."""

    dashboard = page("看板", script="report('loaded')")

    def test_every_picture_acts_on_the_first_press_wherever_the_pointer_came_from(self):
        x = self.x
        self.server.wait_report(lambda r: r["kind"] == "loaded")
        main = x.window(MAIN)
        normal = ((SCREEN_W - 1100) // 2, (SCREEN_H - 750) // 2, 1100, 750)
        full = (0, 0, SCREEN_W, SCREEN_H)
        self.wait_geometry(main, normal)
        for came_from in ("the page", "the picture used before"):
            with self.subTest(came_from):
                for geometry in (full, normal):  # maximise, then restore
                    if came_from == "the page":
                        self.rest_mouse(main)
                    x.tap(*self.cell_centre(main, 2))
                    self.wait_geometry(main, geometry)
        # In the screen's top-right corner the restore picture comes where the maximise picture
        # was: the pointer does not move between the two taps.
        x.drag(normal[0] + 400, normal[1] + 17, SCREEN_W - normal[0] - 1100, -normal[1])
        corner = (SCREEN_W - 1100, 0, 1100, 750)
        self.wait_geometry(main, corner)
        with self.subTest("the same place"):
            self.rest_mouse(main)
            x.tap(*self.cell_centre(main, 2))
            self.wait_geometry(main, full)
            x.tap(*self.cell_centre(main, 2))
            self.wait_geometry(main, corner)
        normal = corner
        x.tap(*self.cell_centre(main, 3))
        wait_until(lambda: not x.info(main)["mapped"], 10, 0.05, "the window minimised")
        x.map_window(main)
        self.wait_geometry(main, normal)
        x.tap(*self.cell_centre(main, 4))
        dialog = x.window("登录配置")
        x.close_box(dialog)
        wait_until(lambda: not x.windows_named("登录配置"), 10, 0.1, "the dialog closed")


FULL_SCREEN_PAGE = """
addEventListener('click', function () { document.documentElement.requestFullscreen(); });
document.addEventListener('fullscreenchange', function () {
  report('fullscreen', {on: !!document.fullscreenElement});
});
report('loaded');
"""


class FullScreenTest(DesktopCase):
    dashboard = page("看板", "<p style='height:600px'>全屏</p>", FULL_SCREEN_PAGE)

    def test_the_page_fills_the_screen_and_escape_brings_the_window_back(self):
        x, server = self.x, self.server
        server.wait_report(lambda r: r["kind"] == "loaded")
        main = x.window(MAIN)
        normal = ((SCREEN_W - 1100) // 2, (SCREEN_H - 750) // 2, 1100, 750)
        self.wait_geometry(main, normal)
        x.drag(normal[0] + 400, normal[1] + 17, 30, 20)  # a place of the user's own
        moved = (normal[0] + 30, normal[1] + 20, 1100, 750)
        self.wait_geometry(main, moved)
        x.click(moved[0] + 300, moved[1] + 300)
        server.wait_report(lambda r: r["kind"] == "fullscreen" and r["on"])
        self.wait_geometry(main, (0, 0, SCREEN_W, SCREEN_H))
        x.key("Escape")
        server.wait_report(lambda r: r["kind"] == "fullscreen" and not r["on"])
        self.wait_geometry(main, moved)
        self.rest_mouse(main)
        self.assertGlyph(self.cell(main, 2), "maximise")


class SettingsDialogTest(DesktopCase):
    dashboard = page("看板", script="report('loaded')")

    def record(self):
        path = os.path.join(self.kavrin.folder, "res", "local", "IMServerConf")
        with open(path, "rb") as file:
            return file.read()

    def port_field(self, dialog):
        dx, dy, _, _ = self.geometry(dialog)
        return dx + 182, dy + 165, 339, 29

    def wait_port_reads(self, dialog, expected):
        """The port field once it reads `expected` (it is drawn a moment after the typing)."""
        seen = []

        def read():
            seen[:] = [re.sub(r"\D", "", self.x.read_text(*self.port_field(dialog)))]
            return seen == [expected]

        try:
            wait_until(read, 10, 0.3, f"the port field to read {expected}")
        except AssertionError:
            self.fail(f"the port field reads {seen}, not {expected}")

    def open_dialog(self, main):
        self.x.click(*self.cell_centre(main, 4))
        dialog = self.x.window("登录配置")
        time.sleep(0.5)
        return dialog

    def test_keys_press_no_button_and_cancel_and_the_close_box_store_nothing(self):
        x, server = self.x, self.server
        server.wait_report(lambda r: r["kind"] == "loaded")
        main = x.window(MAIN)
        stored = self.record()
        loads = server.requests.count("/kavrin/")

        dialog = self.open_dialog(main)
        dx, dy, _, _ = self.geometry(dialog)
        x.click(dx + 182 + 100, dy + 73 + 14)
        x.key("ctrl+a")
        x.type_text("10.9.8.7")
        px, py, pw, ph = self.port_field(dialog)
        x.click(px + 100, py + 14)
        x.key("ctrl+a", "BackSpace")
        x.type_text("12a3-b4 5678")  # digits only, at most five
        self.wait_port_reads(dialog, "12345")

        for key in ("Return", "KP_Enter", "Escape"):
            x.key(key)
            time.sleep(0.8)
            self.assertTrue(x.windows_named("登录配置"), f"{key} closed the dialog")
        x.click(dx + 424 + 48, dy + 217 + 16)  # 取消
        wait_until(lambda: not x.windows_named("登录配置"), 10, 0.1, "the dialog cancelled")
        self.assertEqual(self.record(), stored)

        dialog = self.open_dialog(main)
        self.wait_port_reads(dialog, str(server.port))  # the stored port, not the one typed
        px, py, pw, ph = self.port_field(dialog)
        x.click(px + 100, py + 14)
        x.type_text("9")
        x.close_box(dialog)
        wait_until(lambda: not x.windows_named("登录配置"), 10, 0.1, "the dialog closed")
        time.sleep(0.5)
        self.assertEqual(self.record(), stored)
        self.assertEqual(server.requests.count("/kavrin/"), loads)


POPUP_OPENER = """
window.open('/popup-a', 'a', 'left=100,top=50,width=300,height=200');
window.open('/popup-b', 'b', 'left=500,top=300,width=60,height=40');
"""
POPUP_PAGE = """
report('first-script', {name: window.name, w: innerWidth, h: innerHeight});
addEventListener('load', function () {
  report('load', {name: window.name, w: innerWidth, h: innerHeight});
});
"""


class PopupTest(DesktopCase):
    dashboard = page("看板", script=POPUP_OPENER)
    extra_pages = {"/popup-a": page("弹窗甲", script=POPUP_PAGE),
                   "/popup-b": page("弹窗乙", script=POPUP_PAGE)}

    def test_placed_and_sized_from_the_features_from_the_first_script_on(self):
        cases = [  # window name, page name, place and size (the minimum is 100)
            ("弹窗甲", "a", (100, 50, 300, 200)),
            ("弹窗乙", "b", (500, 300, 100, 100)),
        ]
        for title, name, (px, py, pw, ph) in cases:
            with self.subTest(title):
                wid = self.x.window(title)
                self.wait_geometry(wid, (px, py, pw, ph))
                for kind in ("first-script", "load"):
                    seen = self.server.wait_report(
                        lambda r: r["kind"] == kind and r.get("name") == name)
                    self.assertEqual((seen["w"], seen["h"]), (pw, ph), kind)


VIEWER_DASHBOARD = """
function list(prefix, index) {
  var files = [0, 1, 2].map(function (i) {
    return {docname: prefix + i + '.pdf', url: '/raw-' + prefix + i, code: 'HX-' + prefix + i};
  });
  files[index].url = location.origin + '/' + prefix + index;
  return JSON.stringify({index: index, filelist: files});
}
window.$hxMsgTool = {
  getFileUrl: function (entry) {
    var prefix = entry.docname.charAt(0);
    fetch('/resolve?i=' + entry.index + '&form=' + entry._form).then(function () {
      entry.url = location.origin + '/' + prefix + entry.index;
      hxapi.afterGetFileUrl(JSON.stringify(entry));
    });
  }
};
addEventListener('load', function () {
  hxapi.showDocBrowser(list('a', 2));
  setTimeout(function () { hxapi.showDocBrowser(list('b', 0)); }, 1500);
});
"""


def doc_pages():
    return {f"/{p}{i}": page(f"{p}{i}") for p in "ab" for i in range(3)}


class ViewerTest(DesktopCase):
    dashboard = page("看板", script=VIEWER_DASHBOARD)
    extra_pages = {**doc_pages(), "/resolve": page("ok")}

    def list_box(self, viewer):
        x, y, _, _ = self.geometry(viewer)
        return x + 104 + 60, y + 12

    def drop_down(self, viewer):
        self.x.click(*self.list_box(viewer))
        return wait_until(lambda: self.x.popup_lists(), 10, 0.05, "the list dropped down")

    def choose_by_mouse(self, viewer, line, lines=3):
        (_, popup), = self.drop_down(viewer)
        row = popup["h"] / lines
        self.x.click(popup["x"] + popup["w"] // 2, popup["y"] + int(row * line + row / 2))

    def choose_by_keys(self, viewer, *keys):
        self.drop_down(viewer)
        self.x.key(*keys)

    def test_switch_lock_properties_and_late_answers(self):
        x, server = self.x, self.server
        viewer_a = x.window("a2")
        viewer_b = x.window("b0")
        self.wait_geometry(viewer_b, (0, 0, SCREEN_W, SCREEN_H))

        # By mouse: the page is asked, the list is locked until it answers, the pictures work.
        gate = server.gate("/resolve")
        self.choose_by_mouse(viewer_b, 1)
        asked = server.wait_request("/resolve?i=1&form=")
        self.assertEqual(len(asked.split("form=")[1]), 32)
        wait_until(lambda: not x.popup_lists(), 5, 0.05, "the list closed")
        x.click(*self.list_box(viewer_b))
        time.sleep(1.0)
        self.assertEqual(x.popup_lists(), [], "a locked list dropped down")
        x.click(*self.cell_centre(viewer_b, 4))
        props = x.window("文档属性")
        first_rows = x.grab(*self.geometry(props))
        self.assertEqual(x.name_of(viewer_b), "b0")
        gate.set()
        wait_until(lambda: x.name_of(viewer_b) == "b1", 15, 0.1, "the answer loaded")

        # By keys: down one line and Enter.
        server.gates.pop("/resolve")
        server.clear()
        self.choose_by_keys(viewer_b, "Down", "Return")
        server.wait_request("/resolve?i=2&")
        wait_until(lambda: x.name_of(viewer_b) == "b2", 15, 0.1, "the answer loaded")

        # Escape and the same line change nothing.
        server.clear()
        self.choose_by_keys(viewer_b, "Up", "Escape")
        self.choose_by_mouse(viewer_b, 2)
        time.sleep(1.0)
        self.assertFalse([r for r in server.requests if r.startswith("/resolve")])

        # Closed while it waits: the late answer is dropped.
        gate = server.gate("/resolve")
        self.choose_by_keys(viewer_b, "Up", "Return")
        server.wait_request("/resolve?i=1&")
        x.click(*self.cell_centre(viewer_b, 1))
        wait_until(lambda: x.info(viewer_b) is None or not x.info(viewer_b)["mapped"], 15, 0.1,
                   "the viewer closed")
        gate.set()
        time.sleep(1.5)
        self.assertNotIn("b1", x.named_windows().values())
        self.assertEqual(x.name_of(viewer_a), "a2")
        self.assertIsNone(self.kavrin.proc.poll())

        # The other viewer refills the one properties dialog.
        x.click(*self.cell_centre(viewer_a, 4))
        time.sleep(0.5)
        self.assertEqual(len(x.windows_named("文档属性")), 1)
        self.assertNotEqual(x.grab(*self.geometry(props)), first_rows)


CAPTION_DASHBOARD = """
addEventListener('load', function () {
  window.open('/popup', 'p', 'left=10,top=10,width=200,height=150');
  window.open('/plain');
  hxapi.showDocBrowser(JSON.stringify({index: 0, filelist: [{docname: 'x', url: location.origin + '/slow'}]}));
  setTimeout(function () { hxapi.apiVersion(''); }, 500);
});
"""


class CaptionTest(DesktopCase):
    dashboard = page("看板标题", script=CAPTION_DASHBOARD)
    extra_pages = {"/popup": page("弹窗标题"), "/plain": page("新窗口标题"),
                   "/slow": page("文档标题")}

    @classmethod
    def prepare(cls):
        cls.slow = cls.server.gate("/slow")

    def test_every_window_shows_exactly_its_caption(self):
        x = self.x
        cases = [  # how it opened, caption
            ("main window", MAIN),
            ("script popup", "弹窗标题"),
            ("new window", "新窗口标题"),
            ("apiVersion box", "提示"),
        ]
        for what, caption in cases + [("viewer before its page has a title", "正在初始化...")]:
            with self.subTest(what):
                x.window(caption)
        self.assertEqual(len(x.windows_named("提示")), 1)
        x.key("Return")
        wait_until(lambda: len(x.windows_named("提示")) == 1, 10, 0.1, "the second box")
        x.key("Return")
        wait_until(lambda: not x.windows_named("提示"), 10, 0.1, "the boxes gone")
        self.slow.set()
        x.window("文档标题")
        for wid, name in x.named_windows().items():
            self.assertNotIn(" — ", name)
            self.assertNotIn("车间看图", name)


F12_PAGE = """
var take = true;
addEventListener('keydown', function (e) {
  if (e.key !== 'F12') return;
  report('F12', {taken: take, w: innerWidth});
  if (take) { e.preventDefault(); take = false; }
});
addEventListener('resize', function () { report('resize', {w: innerWidth, h: innerHeight}); });
addEventListener('load', function () { report('loaded', {w: innerWidth}); });
"""


class KeyTest(DesktopCase):
    dashboard = page("看板", "<p>键</p>", F12_PAGE)

    def test_f12_reaches_the_page_first(self):
        x, server = self.x, self.server
        full = server.wait_report(lambda r: r["kind"] == "loaded")["w"]
        main = x.window(MAIN)
        self.rest_mouse(main)
        x.click(*[v + 200 for v in self.geometry(main)[:2]])

        # The page takes the first F12: the developer tools stay shut.
        x.key("F12")
        server.wait_report(lambda r: r["kind"] == "F12" and r["taken"])
        time.sleep(1.5)
        self.assertFalse([r for r in server.reports if r["kind"] == "resize"])

        # The page lets the next one through: the tools open on the right, a quarter wide.
        x.key("F12")
        server.wait_report(lambda r: r["kind"] == "F12" and not r["taken"])
        quarter = full // 4
        server.wait_report(lambda r: r["kind"] == "resize" and abs(r["w"] - (full - quarter)) < 12)

        # And F12 again, with the focus back in the page, shuts them.
        server.clear()
        x.click(*[v + 200 for v in self.geometry(main)[:2]])
        x.key("F12")
        server.wait_report(lambda r: r["kind"] == "resize" and r["w"] == full)


class ChineseTextTest(unittest.TestCase):
    """The toolkit's and the engine's own texts are Chinese: menus, buttons, file dialogs."""

    def start(self, *args, script=""):
        x, server = XServer(), PageServer()
        server.pages["/kavrin/"] = page("看板", "<p style='height:600px'>看板</p>",
                                       "report('loaded');" + script)
        kavrin = Kavrin(x, server.port, args)
        self.addCleanup(x.close)
        self.addCleanup(server.close)
        self.addCleanup(kavrin.close)
        server.wait_report(lambda r: r["kind"] == "loaded")
        return x, server

    def context_menu(self, x):
        main = x.window(MAIN)
        info = x.info(main)
        x.click(info["x"] + 300, info["y"] + 300, button=3)
        (_, menu), = wait_until(lambda: x.popup_lists(), 10, 0.05, "the context menu")
        time.sleep(0.3)
        return menu

    def test_context_menu_entries_with_the_flag_off_and_on(self):
        cases = [  # isShowMenu, what the menu says, what it must not say
            ("isShowMenu=0", ["重新加载"], ["拷贝界面", "Reload", "Save", "Back", "View"]),
            ("isShowMenu=2", ["重新加载", "拷贝界面", "检查元素"], ["Reload", "Save", "Back"]),
        ]
        for flag, shown, absent in cases:
            with self.subTest(flag):
                x, _ = self.start(flag)
                menu = self.context_menu(x)
                text = x.read_when(menu["x"], menu["y"], menu["w"], menu["h"], shown[0])
                for entry in shown:
                    self.assertTrue(reads(text, entry), f"{entry} not in {text}")
                for entry in absent:
                    self.assertNotIn(entry, text)
                self.assertEqual(text.count("加载"), 1, text)
                x.key("Escape")

    def test_message_box_buttons_and_the_snapshot_dialog(self):
        x, _ = self.start("isShowMenu=2", script="setTimeout(function(){hxapi.apiVersion('')},300)")
        box = x.window("提示")
        info = x.info(box)
        # The button, below the picture and the message.
        w, h = info["w"], info["h"]
        text = x.read_when(info["x"] + w * 8 // 102, info["y"] + h * 53 // 86, w * 84 // 102,
                           h * 34 // 86, "确定")
        self.assertTrue(reads(text, "确定"), text)
        self.assertNotIn("OK", text)
        x.key("Return")
        wait_until(lambda: len(x.windows_named("提示")) == 1, 10, 0.1, "the second box")
        x.key("Return")
        wait_until(lambda: not x.windows_named("提示"), 10, 0.1, "the boxes gone")

        # "拷贝界面" asks where to save, in a Chinese file dialog with the bitmap filter.
        self.context_menu(x)
        x.key("Down", "Down", "Return")
        dialog = x.window("另存为")
        info = x.info(dialog)
        text = x.read_when(info["x"], info["y"], info["w"], info["h"], "位图文件")
        self.assertTrue(reads(text, "位图文件"), text)
        # The Chinese reading loses "*." in the widgets' sans-serif face; the Latin one keeps it.
        filter_row = [w[0] for w in x.words(info["x"] + 90, info["y"] + info["h"] - 40,
                                            info["w"] * 2 // 3, 36)]
        self.assertIn("(*.bmp)", filter_row)
        self.assertNotIn("Cancel", text)
        x.key("Escape")

    def test_snapshot_is_saved_where_typed_or_refused_with_the_error_box(self):
        x, _ = self.start("isShowMenu=2")
        _, _, w, h = (x.info(x.window(MAIN))[k] for k in ("x", "y", "w", "h"))
        folder = tempfile.mkdtemp(prefix="kavrin-snapshot-")
        self.addCleanup(shutil.rmtree, folder, True)
        # The kernel's folder takes no new files, not even from root.
        for target in (os.path.join(folder, "shot"), "/sys/kernel/kavrin-shot"):
            with self.subTest(target):
                self.context_menu(x)
                x.key("Down", "Down", "Return")
                x.window("另存为")
                time.sleep(0.5)
                x.key("ctrl+a")
                x.type_text(target)
                time.sleep(0.3)
                x.key("Return")
                wait_until(lambda: not x.windows_named("另存为"), 10, 0.1, "the dialog closed")
                if target.startswith(folder):
                    path = target + ".bmp"
                    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 54, 10,
                               0.1, "the bitmap")
                    with open(path, "rb") as file:
                        header = file.read(26)
                    self.assertEqual(header[:2], b"BM")
                    width, height = struct.unpack("<ii", header[18:26])
                    # The browser's area: the window less its frame line and title strip.
                    self.assertEqual((width, abs(height)), (w - 2, h - 25))
                else:
                    box = x.window("车间看图")
                    info = x.info(box)
                    text = x.read_when(info["x"], info["y"], info["w"], info["h"], "无法创建文件")
                    self.assertTrue(reads(text, "无法创建文件"), text)
                    x.key("Return")
                    wait_until(lambda: not x.windows_named("车间看图"), 10, 0.1, "the box closed")
                    self.assertFalse(os.path.exists(target + ".bmp"))


class DownloadTest(DesktopCase):
    """A long download shows a small window with its progress, and "取消" cancels it."""

    dashboard = page("看板", script="""
window.addEventListener('load', function () {
  setTimeout(function () {
    hxapi.invoke('openFile', {localfile: location.origin + '/slow.pdf', docname: '总装图.pdf'})
      .then(function (r) { report('opened', {errcode: r.errcode}); },
            function (e) { report('opened', {errcode: e.errcode, errmsg: e.errmsg}); });
  }, 300);
});""")
    extra_pages = {"/slow.pdf": "%PDF-1.7 never sent in time"}

    @classmethod
    def prepare(cls):
        cls.held = cls.server.gate("/slow.pdf")

    def test_progress_window_and_cancel_by_mouse(self):
        x = self.x
        self.server.wait_request("/slow.pdf")
        window = x.window("正在下载")
        info = x.info(window)
        text = x.read_when(info["x"], info["y"], info["w"], info["h"], "总装图.pdf")
        for expected in ("总装图.pdf", "已下载", "速度", "取消"):
            self.assertTrue(reads(text, expected), f"{expected} not in {text}")
        # The button sits in the window's lower right corner.
        bx, by, bw, bh = info["x"] + info["w"] - 130, info["y"] + info["h"] - 48, 130, 48
        self.assertTrue(reads(x.read_when(bx, by, bw, bh, "取消"), "取消"))
        x.click(bx + bw - 50, by + bh - 24)
        reply = self.server.wait_report(lambda r: r.get("kind") == "opened", 20)
        self.assertEqual(reply.get("errcode"), 1, reply)
        self.assertEqual(reply.get("errmsg"), "下载已取消，文档没有打开")
        wait_until(lambda: not x.windows_named("正在下载"), 10, 0.1, "the window gone")
        self.held.set()
        cache = os.path.join(self.kavrin.folder, "local", "files")
        left = os.listdir(cache) if os.path.isdir(cache) else []
        self.assertEqual(left, [], "nothing partial in the cache")


class BundledDashboardTest(unittest.TestCase):
    """The bundled dashboard page from its own server, used by mouse."""

    ABC_DIGEST = "900150983CD24FB0D6963F7D28E17F72"

    def setUp(self):
        self.x, self.server = XServer(), DashboardServer()
        self.addCleanup(self.x.close)
        self.addCleanup(self.server.close)
        kavrin = Kavrin(self.x, self.server.port)
        self.addCleanup(kavrin.close)

    def invoke_beside(self, words, name):
        """The "invoke" button right of the button called `name`, as (x, y, w, h)."""
        for i, (word, x, y, _, h) in enumerate(words):
            if word != name:
                continue
            beside = [wd for wd in words[i + 1:] if wd[0] == "invoke" and abs(wd[2] - y) < h]
            if beside:
                return beside[0][1:]
        return None

    def test_invoke_shows_its_reply_beside_its_button(self):
        x = self.x

        def window_words():
            # The window may not be on the screen yet: nothing to read then.
            info = x.info(x.window(MAIN))
            if not info:
                return []
            return x.words(info["x"], info["y"], info["w"], info["h"])

        # The text field holds "abc"; MD5's invoke button answers with its digest.
        button = wait_until(lambda: self.invoke_beside(window_words(), "MD5"), 60, 0.5,
                            "the MD5 button and its invoke button")
        bx, by, bw, bh = button
        info = x.info(x.window(MAIN))
        right = info["x"] + info["w"]
        slot = (bx + bw + 4, by - 12, right - bx - bw - 24, bh + 24)

        def beside():
            return "".join(word for word, *_ in x.words(*slot)).upper()

        self.assertFalse(reads(beside(), self.ABC_DIGEST))
        x.click(bx + bw // 2, by + bh // 2)
        wait_until(lambda: reads(beside(), self.ABC_DIGEST), 20, 0.5,
                   "the digest beside the invoke button")


if __name__ == "__main__":
    unittest.main()
