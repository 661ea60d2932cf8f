#!/usr/bin/env python3
"""Soak: the real HXKavrin on a bare X server against a local dashboard, cycle after cycle.

One cycle: reload the dashboard; open and close 5 script popups; open a document viewer,
switch it twice (by keys, as a person) and close it (by its close picture); make 200 page API
calls. Reports the total resident memory (PSS) of all the program's processes after the warm-up
and at the end, the cycle times, and the windows and processes left at the end.

    python3 bench/soak/run.py [--cycles 2000] [--warmup 50] [build/native/bin]
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "desktop"))
from desktop import Kavrin, PageServer, XServer, page, wait_until  # noqa: E402

DASHBOARD = """
var SKIP = '%SKIP%';
var cycle = Number(sessionStorage.cycle || 0) + 1;
sessionStorage.cycle = cycle;
window.$hxMsgTool = {getFileUrl: function (entry) {
  entry.url = location.origin + '/doc' + entry.index;
  hxapi.afterGetFileUrl(JSON.stringify(entry));
}};
var replies = 0;
$hxapi = {currCallBack: function () { replies++; }};
function later(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
async function run() {
  var t0 = Date.now();
  var popups = [];
  for (var i = 0; i < (SKIP.indexOf('popups') >= 0 ? 0 : 5); i++) {
    popups.push(window.open('/popup', 'p' + i,
        'left=' + (20 + i * 40) + ',top=' + (20 + i * 30) + ',width=300,height=200'));
  }
  await later(50);
  for (var tries = 0; tries < 200; tries++) {
    if (popups.every(function (w) {
      try { return w.document.readyState === 'complete' && w.location.pathname === '/popup'; }
      catch (e) { return false; }
    })) break;
    await later(20);
  }
  var tPopups = Date.now();
  popups.forEach(function (w) { w.close(); });
  for (var n = 0; n < 100; n++) { hxapi.MD5Sync('soak' + n); hxapi.getItem(JSON.stringify({key: 'soak'})); }
  for (var t = 0; t < 500 && replies < 100; t++) { await later(10); }
  var tCalls = Date.now();
  var files = [0, 1, 2].map(function (i) {
    return {docname: 'doc' + i, url: location.origin + '/doc' + i};
  });
  if (SKIP.indexOf('viewer') < 0) hxapi.showDocBrowser(JSON.stringify({index: 0, filelist: files}));
  report('ready', {cycle: cycle, replies: replies, popups: tPopups - t0, calls: tCalls - tPopups});
  for (;;) {
    var r = await fetch('/next?cycle=' + cycle);
    if ((await r.text()).indexOf('go') >= 0) { location.reload(); return; }
    await later(50);
  }
}
addEventListener('load', run);
"""


def process_kind(pid):
    """The engine's name for a process's job (--type=...), or the program's own name."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().split(b"\0")
        with open(f"/proc/{pid}/comm") as f:
            name = f.read().strip()
    except OSError:
        return "gone"
    for arg in args:
        if arg.startswith(b"--type="):
            kind = arg[len(b"--type="):].decode()
            if kind == "utility":
                for sub in args:
                    if sub.startswith(b"--utility-sub-type="):
                        return "utility " + sub.split(b"=", 1)[1].decode().split(".")[-1]
            if kind == "zygote" and is_zygote_child(pid):
                return "renderer"  # forked by the zygote, keeping its command line
            return kind
    return name


def is_zygote_child(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            parent = f.read().rsplit(")", 1)[1].split()[1]
        with open(f"/proc/{parent}/cmdline", "rb") as f:
            return b"--type=zygote" in f.read()
    except (OSError, IndexError):
        return False


def pss_kb(pgid):
    """Proportional set size of every process in the program's process group, in kB, in total
    and by process kind."""
    total, count, kinds = 0, 0, {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.getpgid(int(pid)) != pgid:
                continue
            pss = 0
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss = int(line.split()[1])
        except (OSError, ProcessLookupError):
            continue
        total += pss
        count += 1
        kind = process_kind(pid)
        n, kb = kinds.get(kind, (0, 0))
        kinds[kind] = (n + 1, kb + pss)
    return total, count, kinds


def kinds_text(kinds):
    return ", ".join(f"{kind} {n}x {kb / 1024:.0f} MB" for kind, (n, kb) in sorted(kinds.items()))


def window_figures(times, samples):
    """Median and lowest PSS, median process count and median cycle time of a window of
    cycles."""
    pss = [s[0] for s in samples]
    return (statistics.median(pss), min(pss), statistics.median(s[1] for s in samples),
            statistics.median(times))


def record(csv, cycle, seconds, sample):
    if csv:
        seconds = "" if seconds is None else f"{seconds:.3f}"
        csv.write(f"{cycle},{seconds},{sample[0]},{sample[1]},\"{kinds_text(sample[2])}\"\n")
        csv.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin", nargs="?", default="build/native/bin")
    parser.add_argument("--cycles", type=int, default=2000)
    parser.add_argument("--warmup", type=int, default=50)
    parser.add_argument("--window", type=int, default=100,
                        help="cycles whose medians make one figure")
    parser.add_argument("--csv", help="file for the figures of every cycle")
    args = parser.parse_args()
    if args.cycles <= args.warmup + args.window:
        parser.error("--cycles must be more than --warmup and --window together")
    os.environ["KAVRIN_BIN"] = os.path.abspath(args.bin)

    x, server = XServer(), PageServer()
    skip = os.environ.get("SOAK_SKIP", "")  # steps left out, to see where memory goes
    server.pages["/kavrin/"] = page("看板", "", DASHBOARD.replace("%SKIP%", skip))
    server.pages["/popup"] = page("弹窗")
    for i in range(3):
        server.pages[f"/doc{i}"] = page(f"doc{i}")
    server.pages["/next"] = "wait"
    kavrin = Kavrin(x, server.port)
    pgid = os.getpgid(kavrin.proc.pid)
    # Memory is read at the same point of every cycle (the viewer closed, the reload not yet
    # asked for). A single reading swings by a quarter with the renderer's garbage collection,
    # over tens of cycles; so the figures are the medians (and the lowest readings) of the first
    # `window` cycles after the warm-up and of the last `window` cycles.
    times, samples = [], []
    csv = open(args.csv, "w") if args.csv else None
    if csv:
        csv.write("cycle,seconds,pss_kb,processes,kinds\n")
    try:
        for cycle in range(1, args.cycles + 1):
            start = time.monotonic()
            ready = server.wait_report(lambda r: r["kind"] == "ready" and r["cycle"] == cycle, 60)
            if os.environ.get("SOAK_VERBOSE"):
                print(f"  page {time.monotonic() - start:.2f} s {ready}", flush=True)
            viewer = None if "viewer" in skip else x.window("doc0", timeout=30)
            if viewer:
                try:
                    wait_until(lambda: (x.info(viewer) or {}).get("w") == 1600, 15, 0.02,
                               "maximised")
                except AssertionError:
                    print(f"viewer not maximised: {x.info(viewer)}; windows "
                          f"{[(n, x.info(w)) for w, n in x.named_windows().items()]}", flush=True)
                    raise
            if os.environ.get("SOAK_VERBOSE"):
                print(f"  viewer {time.monotonic() - start:.2f} s", flush=True)
            for keys, title in ((("Down", "Return"), "doc1"), (("Down", "Return"), "doc2")) * bool(viewer):
                x.click(164, 12)
                wait_until(lambda: any(i["y"] < 400 for _, i in x.popup_lists()), 10, 0.02,
                           "the list")
                if os.environ.get("SOAK_VERBOSE"):
                    print(f"  list open {time.monotonic() - start:.2f} s", flush=True)
                x.key(*keys)
                x.move_mouse(800, 500)
                wait_until(lambda: x.name_of(viewer) == title, 15, 0.02, title)
                if os.environ.get("SOAK_VERBOSE"):
                    print(f"  {title} {time.monotonic() - start:.2f} s", flush=True)
            if viewer:
                x.click(1600 - 17, 12)
                wait_until(lambda: not (x.info(viewer) or {}).get("mapped"), 15,
                           0.02, "the viewer closed")
            with server.cond:
                server.reports.clear()
                server.requests.clear()
            if os.environ.get("SOAK_VERBOSE"):
                print(f"  closed {time.monotonic() - start:.2f} s", flush=True)
            samples.append(pss_kb(pgid))
            if cycle == args.cycles:
                record(csv, cycle, None, samples[-1])
                break  # the program is left as a person would leave it: the dashboard alone
            server.pages["/next"] = "go"
            wait_until(lambda: any(r.startswith("/kavrin/") for r in server.requests), 30, 0.02,
                       "the reload")
            server.pages["/next"] = "wait"
            times.append(time.monotonic() - start)
            if os.environ.get("SOAK_VERBOSE"):
                print(f"cycle {cycle}: {times[-1]:.2f} s", flush=True)
            record(csv, cycle, times[-1], samples[-1])
            if cycle % 50 == 0:
                pss, procs, kinds = samples[-1]
                print(f"cycle {cycle}: {statistics.median(times[-20:]):.2f} s/cycle, "
                      f"PSS {statistics.median(s[0] for s in samples[-20:]) / 1024:.1f} MB "
                      f"(this cycle {pss / 1024:.1f} MB in {procs} processes: "
                      f"{kinds_text(kinds)})", flush=True)
        first = slice(args.warmup, args.warmup + args.window)
        last = slice(-args.window, None)
        warm = window_figures(times[first], samples[first])
        end = window_figures(times[last], samples[last])
        time.sleep(3)
        quiet_pss, quiet_procs, quiet_kinds = pss_kb(pgid)
        windows = x.named_windows()
        (warm_pss, warm_low, warm_procs, warm_cycle) = warm
        (end_pss, end_low, end_procs, end_cycle) = end
        print(f"after warm-up (cycles {args.warmup + 1}-{args.warmup + args.window}): PSS "
              f"{warm_pss / 1024:.1f} MB (lowest {warm_low / 1024:.1f} MB) in {warm_procs} "
              f"processes, {warm_cycle:.2f} s/cycle")
        print(f"at the end (cycles {args.cycles - args.window + 1}-{args.cycles}): PSS "
              f"{end_pss / 1024:.1f} MB (lowest {end_low / 1024:.1f} MB) in {end_procs} "
              f"processes, {end_cycle:.2f} s/cycle")
        print(f"growth {100.0 * (end_pss - warm_pss) / warm_pss:+.1f} % (goal < 5 %; lowest "
              f"readings {100.0 * (end_low - warm_low) / warm_low:+.1f} %), "
              f"cycle time {100.0 * (end_cycle - warm_cycle) / warm_cycle:+.1f} % (goal within 10 %)")
        print(f"at rest 3 s after the last cycle: PSS {quiet_pss / 1024:.1f} MB in {quiet_procs} "
              f"processes: {kinds_text(quiet_kinds)}")
        print(f"windows at the end: {sorted(windows.values())}")
    finally:
        kavrin.close()
        server.close()
        x.close()


if __name__ == "__main__":
    main()
