#!/usr/bin/env python3
"""Start-up time and memory of HXKavrin against a bare engine view, side by side.

Both programs load the same page from a local server; the page reports its load end by
requesting /loaded. Measured: the time from process start to that request, and the total
resident memory of the program and all its subprocesses once the page has loaded. HXKavrin's
first process is its watchman: its own private memory, and its CPU time over a minute at rest
once the dashboard has loaded (skipped with a third argument "quick").
Usage: run.py <build bin folder> [runs] [quick]
"""
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head>
<body><h1>bench</h1><script>window.addEventListener('load', function () {
fetch('/loaded?' + Date.now()); });</script></body></html>"""

loaded = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/loaded"):
            loaded.set()
            body = b"ok"
        else:
            body = PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def tree_rss_kb(root):
    """Resident memory of a process and all its descendants, in kB."""
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(pid))
        except OSError:
            pass
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def private_kb(pid):
    """Memory that only this process holds (what it adds to the whole program), in kB."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        return sum(int(line.split()[1]) for line in f
                   if line.startswith(("Private_Clean:", "Private_Dirty:")))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def watchman_at_rest(program, env, seconds=60):
    """The watchman's CPU share of one core over `seconds` with the dashboard loaded."""
    loaded.clear()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not loaded.wait(60):
            raise SystemExit("page never loaded")
        time.sleep(2)
        before, start = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        used = cpu_seconds(proc.pid) - before
        return used / (time.monotonic() - start), private_kb(proc.pid)
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def measure(command, env):
    loaded.clear()
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    ok = loaded.wait(60)
    elapsed = time.monotonic() - start
    time.sleep(1.0)  # let the page settle before reading memory
    rss = tree_rss_kb(proc.pid)
    measure.own_kb = private_kb(proc.pid)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    if not ok:
        raise SystemExit(f"page never loaded: {command}")
    return elapsed, rss


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/native/bin")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()

    # The program runs from a folder of its own, configured for the bench server.
    folder = tempfile.mkdtemp(prefix="kavrin-bench-")
    for name in ("HXKavrin", "libhxkavrin_browser.so", "libhxkavrin_engine.so",
                 "libhxkavrin_update.so"):
        shutil.copy2(os.path.join(bin_dir, name), folder)
    program = os.path.join(folder, "HXKavrin")
    subprocess.run([program, "cmd=10080", "ip=127.0.0.1", f"port={port}"], check=True)

    env = dict(os.environ, QTWEBENGINE_DISABLE_SANDBOX="1")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    url = f"http://127.0.0.1:{port}/kavrin/#/"
    kavrin, bare, watchman_kb = [], [], []
    measure([program], env)  # warm-up: disk caches
    for _ in range(runs):
        kavrin.append(measure([program], env))
        watchman_kb.append(measure.own_kb)
        bare.append(measure([os.path.join(bin_dir, "bench_bare_view"), url], env))
    rest = None if "quick" in sys.argv[3:] else watchman_at_rest(program, env)
    shutil.rmtree(folder, ignore_errors=True)

    def med(values, i):
        return statistics.median(v[i] for v in values)

    k_time, b_time = med(kavrin, 0), med(bare, 0)
    k_mem, b_mem = med(kavrin, 1), med(bare, 1)
    print(f"runs: {runs} each, alternating")
    print(f"start-up to load end: HXKavrin {k_time*1000:.0f} ms, bare view {b_time*1000:.0f} ms, "
          f"ratio {k_time/b_time:.2f} (goal <= 1.10)")
    # Each HXKavrin start against the bare view's right after it: drifts of the machine between
    # the pairs cancel out.
    paired = statistics.median(k[0] / b[0] for k, b in zip(kavrin, bare))
    print(f"median of the {runs} paired ratios: {paired:.2f}")
    print(f"resident memory, all processes: HXKavrin {k_mem/1024:.1f} MB, bare view "
          f"{b_mem/1024:.1f} MB, ratio {k_mem/b_mem:.2f} (goal <= 1.10)")
    print(f"watchman's own memory: {statistics.median(watchman_kb) / 1024:.2f} MB (goal <= 2 MB)")
    if rest:
        print(f"watchman at rest over 60 s: {rest[0] * 100:.3f} % of one core (goal < 0.1 %), "
              f"own memory then {rest[1] / 1024:.2f} MB")


if __name__ == "__main__":
    main()
