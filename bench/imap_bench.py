#!/usr/bin/env python3
"""IMAP checks against python imaplib doing the same work, on a private Dovecot IMAP.

tarnwell-cli checks an IMAP account; the reference is python's imaplib doing the least
the same check needs:

  first  the first full check of --messages (default 1000) all-allowed messages:
         login, SELECT, one UID FETCH 1:* of (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER]),
         logout. Target: tarnwell-cli <= 1.2 x the reference.
  quick  the quick check of an unchanged folder of --quick-messages (default 10000)
         messages, whose listing the previous run kept: login, SELECT, UID SEARCH ALL,
         logout. Target: <= 1.1 x.
  push   the real window (tarnwell, on an Xvfb of the bench's own) with one IMAP account
         whose Push is on: --deliveries (default 20) messages delivered one by one into
         the Maildir, each timed from its delivery to the account's list holding it (the
         listing the check writes, Account_N.list). Reports the distribution. Target:
         median <= 1 s.

Both go through the POP3 bench's proxy that holds every chunk 20 ms in each direction
(about 41 ms round trip). Runs alternate (tarnwell-cli, reference, ...) after one
untimed session that lets Dovecot index the folder; the time of tarnwell-cli is its
check (TARNWELL_CLI_TIMES "pass 1", connection to logout); every figure is the median
and the minimum of the per-run ratios, with the client's round trips (flights) beside.

Usage: bench/imap_bench.py [--build DIR] [--cases first,quick,push] [--runs N] ...
"""
import argparse
import imaplib
import importlib.util
import os
import shutil
import glob
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load(name, path):
    found = importlib.util.spec_from_file_location(name, os.path.join(ROOT, path))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


pop3bench = load("check_latency_bench", "bench/check_latency_bench.py")
USER, PASSWORD = pop3bench.USER, pop3bench.PASSWORD


class ImapDovecot:
    """The demo's private Dovecot, serving IMAP (plain, no TLS) on a free port."""

    def __init__(self, demo, folder, messages):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        self.dovecot = demo.PrivateDovecot(folder, user=USER, password=PASSWORD)
        for data in messages:
            self.dovecot.add_message(data)
        self.port = demo.free_port()
        d = self.dovecot.folder
        conf = (
            f"base_dir = {d}/run\nstate_dir = {d}/state\n"
            f"instance_name = tarnwell-imap-bench-{os.getpid()}-{self.port}\n"
            "protocols = imap\nlisten = 127.0.0.1\n"
            f"log_path = {d}/dovecot.log\n{self.dovecot.run_as}"
            "ssl = no\ndisable_plaintext_auth = no\nauth_mechanisms = plain\nauth_failure_delay = 0\n"
            "first_valid_uid = 1\nfirst_valid_gid = 1\n"
            f"passdb {{\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u {d}/passwd\n}}\n"
            f"userdb {{\n  driver = static\n  args = uid={self.dovecot.uid} gid={self.dovecot.gid} home={d}/home/%u\n}}\n"
            "mail_location = maildir:~/Maildir\n"
            "service imap-login {\n  chroot =\n"
            f"  inet_listener imap {{\n    address = 127.0.0.1\n    port = {self.port}\n  }}\n"
            "  inet_listener imaps {\n    port = 0\n  }\n}\n"
            "service pop3-login {\n  chroot =\n}\n"
            "service anvil {\n  chroot =\n}\n")
        with open(os.path.join(d, "dovecot.conf"), "w") as f:
            f.write(conf)
        with open(os.path.join(d, "passwd"), "w") as f:
            f.write(f"{USER}:{{PLAIN}}{PASSWORD}\n")
        os.chmod(os.path.join(d, "passwd"), 0o644)
        out = open(os.path.join(d, "output.log"), "ab")
        self.proc = subprocess.Popen([demo.find_program("dovecot"), "-c", os.path.join(d, "dovecot.conf"), "-F"],
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        out.close()
        self.dovecot.proc = self.proc
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2) as s:
                    if s.recv(64).startswith(b"* OK"):
                        break
            except OSError:
                time.sleep(0.05)
        else:
            self.dovecot.stop()
            raise RuntimeError("Dovecot IMAP did not start:\n" + self.dovecot.log_text())
        self.proxy = pop3bench.DelayProxy(self.port, 0.020)

    def stop(self):
        self.proxy.stop()
        self.dovecot.stop()


def write_data_folder(folder, port, stored, quick, extra="", push=False):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    ini = ("[Options]\r\nNumAccounts=1\r\n"
           f"QuickCheck={1 if quick else 0}\r\nSafeDelete=1\r\nShowSplash=0\r\nTimeOut=60\r\nBlackListSpam=0\r\n"
           f"{extra}"
           "[Account1]\r\nName=Bench\r\nServer=127.0.0.1\r\n"
           f"Port={port}\r\nProtocol=IMAP\r\nFolder=INBOX\r\nPush={1 if push else 0}\r\n"
           f"Login={USER}\r\nPassword={stored}\r\nEnabled=1\r\nTLS=off\r\n")
    with open(os.path.join(folder, "Tarnwell 1.0.ini"), "w", newline="") as f:
        f.write(ini)
    with open(os.path.join(folder, "WhiteList.dat"), "w", newline="") as f:
        f.write("*@ok.example\r\n")


class Xvfb:
    """An X server of the bench's own for the window."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def listing_holds(data, subject):
    """Whether an account listing of the data folder names the subject."""
    for path in glob.glob(os.path.join(data, "*.list")):
        try:
            with open(path, "rb") as f:
                if subject in f.read():
                    return True
        except OSError:
            pass
    return False


def push_latencies(gui, data, server, stored, deliveries):
    """Seconds from each delivery to the account's list holding the message."""
    write_data_folder(data, server.proxy.port, stored, quick=True,
                      extra="CheckStartup=1\r\nFirstWait=0\r\nInterval=0\r\n", push=True)
    xvfb = Xvfb()
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=xvfb.display)
    proc = subprocess.Popen([gui, data, "/MULTIPLE"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        def wait(what, limit=60.0):
            deadline = time.perf_counter() + limit
            while time.perf_counter() < deadline:
                if what():
                    return time.perf_counter()
                if proc.poll() is not None:
                    raise RuntimeError("the window ended:\n" + proc.stderr.read().decode()[-2000:])
                time.sleep(0.001)
            raise RuntimeError(f"nothing within {limit:g} s")

        # The start-up check lists the first message; then the idle connection settles.
        server.dovecot.add_message(b"From: a@ok.example\r\nSubject: push-start\r\n\r\nhi\r\n")
        wait(lambda: listing_holds(data, b"push-start"))
        time.sleep(2.0)
        times = []
        for i in range(deliveries):
            subject = f"push-{i:03d}".encode()
            start = time.perf_counter()
            server.dovecot.add_message(b"From: a@ok.example\r\nSubject: " + subject + b"\r\n\r\nhi\r\n")
            times.append(wait(lambda: listing_holds(data, subject)) - start)
            time.sleep(0.5)  # the connection idles again before the next delivery
        return times
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        xvfb.stop()


def imaplib_first(port):
    start = time.perf_counter()
    m = imaplib.IMAP4("127.0.0.1", port)
    m.login(USER, PASSWORD)
    m.select("INBOX")
    typ, data = m.uid("FETCH", "1:*", "(UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])")
    m.logout()
    elapsed = time.perf_counter() - start
    if typ != "OK":
        raise RuntimeError("imaplib: the fetch failed")
    return elapsed


def imaplib_quick(port):
    start = time.perf_counter()
    m = imaplib.IMAP4("127.0.0.1", port)
    m.login(USER, PASSWORD)
    m.select("INBOX")
    typ, data = m.uid("SEARCH", "ALL")
    m.logout()
    elapsed = time.perf_counter() - start
    if typ != "OK":
        raise RuntimeError("imaplib: the search failed")
    return elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--cases", default="first,quick")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--messages", type=int, default=1000)
    ap.add_argument("--quick-messages", type=int, default=10000)
    ap.add_argument("--deliveries", type=int, default=20)
    args = ap.parse_args()
    cases = set(args.cases.split(","))
    cli = os.path.join(os.path.abspath(args.build), "bin", "tarnwell-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"imap_bench: {cli} is missing; build the target tarnwell-cli first")
    demo = pop3bench.load_demo_module()
    work = tempfile.mkdtemp(prefix="tarnwell-imap-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    os.chmod(work, 0o755)
    os.makedirs(os.path.join(work, "bin"))
    cli = shutil.copy2(cli, os.path.join(work, "bin", "tarnwell-cli"))
    stored = demo.scramble(cli, PASSWORD)
    table = pop3bench.Table()
    print("| case | tarnwell-cli check s (median) | imaplib s (median) | ratio median | ratio min | "
          "round trips ours / imaplib | target | |")
    print("|---|---|---|---|---|---|---|---|", flush=True)
    try:
        data = os.path.join(work, "data")
        if "first" in cases:
            server = ImapDovecot(demo, os.path.join(work, "server"), pop3bench.mailbox(demo, args.messages, False))
            try:
                imaplib_first(server.port)  # Dovecot indexes the folder: untimed
                server.proxy.take_flights()
                fo, ft = [], []

                def ours():
                    write_data_folder(data, server.proxy.port, stored, quick=False)
                    t = pop3bench.run_cli(cli, data, args.messages)[0]
                    fo.append(server.proxy.take_flights())
                    return t

                def theirs():
                    t = imaplib_first(server.proxy.port)
                    ft.append(server.proxy.take_flights())
                    return t

                a, b = pop3bench.alternate(args.runs, ours, theirs)
                table.add(f"first check, {args.messages} messages, 41 ms RTT", a, b, fo, ft, 1.2)
            finally:
                server.stop()
        if "quick" in cases:
            server = ImapDovecot(demo, os.path.join(work, "server"), pop3bench.mailbox(demo, args.quick_messages, False))
            try:
                write_data_folder(data, server.proxy.port, stored, quick=True)
                pop3bench.run_cli(cli, data, args.quick_messages)  # the first check keeps the listing: untimed
                imaplib_quick(server.proxy.port)
                server.proxy.take_flights()
                fo, ft = [], []

                def ours():
                    t = pop3bench.run_cli(cli, data, args.quick_messages)[0]
                    fo.append(server.proxy.take_flights())
                    return t

                def theirs():
                    t = imaplib_quick(server.proxy.port)
                    ft.append(server.proxy.take_flights())
                    return t

                a, b = pop3bench.alternate(args.runs, ours, theirs)
                table.add(f"quick check, {args.quick_messages} unchanged, 41 ms RTT", a, b, fo, ft, 1.1)
            finally:
                server.stop()
        if "push" in cases:
            gui = os.path.join(os.path.abspath(args.build), "bin", "tarnwell")
            if not os.access(gui, os.X_OK) or not shutil.which("Xvfb"):
                sys.exit("imap_bench: the push case needs the target tarnwell and Xvfb (Debian package xvfb)")
            server = ImapDovecot(demo, os.path.join(work, "server"), [])
            try:
                times = push_latencies(gui, data, server, stored, args.deliveries)
            finally:
                server.stop()
            ordered = sorted(times)
            median = statistics.median(times)
            p90 = ordered[min(len(ordered) - 1, int(round(0.9 * (len(ordered) - 1))))]
            print(f"\npush, delivery to the account's list, {len(times)} deliveries, 41 ms RTT: "
                  f"median {median:.3f} s, min {ordered[0]:.3f}, p90 {p90:.3f}, max {ordered[-1]:.3f}; "
                  f"target median <= 1 s {'met' if median <= 1.0 else 'NOT met'}")
            print("all (s): " + " ".join(f"{t:.3f}" for t in times), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"\n{args.runs} alternating runs per case; ratio = tarnwell-cli check / imaplib of the same run.")


if __name__ == "__main__":
    main()
