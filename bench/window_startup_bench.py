#!/usr/bin/env python3
"""Start-up of the window with five accounts of 10,000 messages each.

Five private Dovecots on loopback hold --messages (default 10,000) messages each, all
from senders on the block list with "Black List mark as Spam" on: every message is
kept on the server and listed (the list leaves out allowed senders' messages). One
tarnwell-cli check reads them all and keeps each account's listing (Account_<n>.list).
Then the real window is started on an Xvfb of the bench's own (QT_QPA_PLATFORM=xcb),
again and again, on that data folder, and the time is taken from the start of the
process to the first painting of the message list (the window traces "SHOWN <rows>"
then, when TARNWELL_TRACE_SHOWN and TARNWELL_TRACE_FILE are set): the window on screen
with the first account's list filled from its kept listing, every account's listing
read. A run whose first painting shows no rows fails the bench. The window is closed
after each run. Target: 1.5 s (median of the runs).

With --against DIR, the windows of a second build (an older one, say) are started in
turn with this build's, on the same data folder, and both are shown.

Usage: bench/window_startup_bench.py [--build DIR] [--against DIR] [--accounts N] [--messages N] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_latency_bench as lat  # noqa: E402  (the demo module: Dovecot, messages, scrambling)

USER = lat.USER
PASSWORD = lat.PASSWORD


def write_data_folder(folder, ports, stored):
    """A data folder with one account per port; no check at start, no welcome; every
    message's sender on the block list, marked as spam and kept."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    ini = (f"[Options]\r\nNumAccounts={len(ports)}\r\nQuickCheck=1\r\nSafeDelete=1\r\nShowSplash=0\r\n"
           "CheckStartup=0\r\nMinimized=0\r\nTimeOut=60\r\nBlackListSpam=1\r\n")
    for n, port in enumerate(ports, 1):
        ini += (f"[Account{n}]\r\nName=Box {n}\r\nServer=127.0.0.1\r\nPort={port}\r\nProtocol=POP3\r\n"
                f"Login={USER}\r\nPassword={stored}\r\nEnabled=1\r\nTLS=off\r\n")
    with open(os.path.join(folder, "Tarnwell 1.0.ini"), "w", newline="") as f:
        f.write(ini)
    # Blocked senders marked as spam: kept on the server and listed.
    with open(os.path.join(folder, "BlackList.dat"), "w", newline="") as f:
        f.write("*@ok.example\r\n")


class Xvfb:
    """An X server of our own for every run: its start is no part of the window's."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24",
                                      "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def start_window(gui, folder, trace, display):
    """The window on display; (process, start time)."""
    if os.path.exists(trace):
        os.unlink(trace)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", TARNWELL_TRACE_FILE=trace, TARNWELL_TRACE_SHOWN="1", DISPLAY=display)
    start = time.perf_counter()
    proc = subprocess.Popen([gui, folder, "/MULTIPLE"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return proc, start


def wait_for(trace, word, proc, limit=60.0):
    """The time at which the trace file first held a line starting with word; its line."""
    deadline = time.perf_counter() + limit
    while time.perf_counter() < deadline:
        try:
            with open(trace) as f:
                for line in f:
                    if line.startswith(word):
                        return time.perf_counter(), line.strip()
        except OSError:
            pass
        if proc.poll() is not None:
            raise RuntimeError("the window ended before it was shown:\n" + proc.stderr.read().decode()[-2000:])
        time.sleep(0.002)
    try:
        with open(trace) as f:
            traced = f.read()
    except OSError:
        traced = "(no trace file)"
    raise RuntimeError(f"no {word} line within {limit:g} s; traced:\n{traced}")


def stop_window(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(lat.ROOT, "build")))
    ap.add_argument("--against", help="a second build folder whose window is started in turn with this one's")
    ap.add_argument("--accounts", type=int, default=5)
    ap.add_argument("--messages", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()

    builds = [os.path.abspath(args.build)] + ([os.path.abspath(args.against)] if args.against else [])
    for build in builds:
        for exe in ("tarnwell", "tarnwell-cli"):
            if not os.access(os.path.join(build, "bin", exe), os.X_OK):
                sys.exit(f"window_startup_bench: {build}/bin/{exe} is missing; build the targets tarnwell and tarnwell-cli")
    if not shutil.which("Xvfb"):
        sys.exit("window_startup_bench: Xvfb is missing (Debian package xvfb)")
    demo = lat.load_demo_module()
    work = tempfile.mkdtemp(prefix="tarnwell-startup-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    os.chmod(work, 0o755)  # Dovecot's unprivileged processes must reach the server folders
    # The program's own files (locks, junk data) live beside the executable: a private
    # copy of each build's bin folder keeps them out of the build.
    guis = []
    for i, build in enumerate(builds):
        bin_dir = os.path.join(work, f"bin{i}")
        shutil.copytree(os.path.join(build, "bin"), bin_dir,
                        ignore=shutil.ignore_patterns("test_*", "*_bench", "Junk", "*.lock"))
        guis.append(os.path.join(bin_dir, "tarnwell"))
    cli = os.path.join(work, "bin0", "tarnwell-cli")
    stored = demo.scramble(cli, PASSWORD)
    data = os.path.join(work, "data")
    trace = os.path.join(work, "trace")
    servers = []
    xvfb = None
    try:
        for n in range(args.accounts):
            server = demo.PrivateDovecot(os.path.join(work, f"server{n + 1}"), user=USER, password=PASSWORD)
            for message in lat.mailbox(demo, args.messages, mixed=False):  # senders of ok.example
                server.add_message(message)
            server.start()
            servers.append(server)
        write_data_folder(data, [s.port for s in servers], stored)
        # The first check reads every header and keeps each account's listing.
        r = subprocess.run([cli, "check", data], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if r.returncode != 0:
            sys.exit("window_startup_bench: the first check failed:\n" + r.stderr.decode()[-2000:])
        for n in range(1, args.accounts + 1):
            if not os.path.exists(os.path.join(data, f"Account_{n}.list")):
                sys.exit(f"window_startup_bench: the first check kept no listing for account {n}")

        xvfb = Xvfb()
        shown = [[] for _ in builds]
        ready = [[] for _ in builds]
        rows = [[] for _ in builds]
        for _ in range(args.runs):
            for i, gui in enumerate(guis):  # the builds in turn: the same load on each
                proc, start = start_window(gui, data, trace, xvfb.display)
                try:
                    at_ready, _ = wait_for(trace, "READY", proc)
                    at_shown, line = wait_for(trace, "SHOWN", proc)
                finally:
                    stop_window(proc)
                rows[i].append(int(line.split()[1]))
                ready[i].append(at_ready - start)
                shown[i].append(at_shown - start)
        print(f"Window start-up, {args.accounts} accounts x {args.messages} messages from kept listings, "
              f"{args.runs} runs each (load average {os.getloadavg()[0]:.2f}):")
        empty = False
        for i, build in enumerate(builds):
            med = statistics.median(shown[i])
            filled = all(r == args.messages for r in rows[i])
            empty = empty or any(r == 0 for r in rows[i])
            print(f"  {build}:")
            print(f"    start to list painted: median {med:.3f} s, min {min(shown[i]):.3f} s  "
                  f"(runs {', '.join(f'{x:.3f}' for x in shown[i])})   target <= 1.50 with the list filled: "
                  f"{'met' if med <= 1.5 and filled else 'NOT met'}")
            print(f"    rows in the first list when it was first painted: {', '.join(map(str, rows[i]))} "
                  f"(expected {args.messages}: {'filled' if filled else 'NOT filled'})")
            print(f"    start to READY (start-up done, before the event loop): median {statistics.median(ready[i]):.3f} s")
        if empty:
            sys.exit("window_startup_bench: a window was first painted with an empty list")
    finally:
        if xvfb:
            xvfb.stop()
        for server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
