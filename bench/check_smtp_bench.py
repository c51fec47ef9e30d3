#!/usr/bin/env python3
"""Challenges over a slow link, and the second run of tarnwell-cli, against clients
that do the same work with nothing to spare.

A private Dovecot and the SMTP sink of the tests (offering PIPELINING, as real mail
servers do) are each reached through a proxy that holds every chunk 20 ms in each
direction (about 41 ms round trip). Runs alternate between tarnwell-cli and the
reference; each case prints the median and the least ratio.

  S. first full check of 1,000 messages, a fifth of the senders blocked and a fifth
     unknown (archived, challenged, deleted), SafeDelete on, against a client doing the
     same work in as few round trips as it can: POP3 login, UIDL and LIST in one
     flight, every TOP n 0 at once, every RETR of an unknown sender's message at once
     (written to files), every DELE at once, QUIT; then ONE SMTP session sending the
     same challenges, pipelined (RFC 2920: each message's end goes in the flight of
     the next mail's MAIL, RCPT and DATA). Target: at most 1.10.
  R. the second tarnwell-cli check of an unchanged 10,000-message mailbox (a run of
     its own: the listing comes from the first run's file) against login, UIDL and
     QUIT by python3's poplib. Target: at most 1.10.

With --against DIR, case R runs a second build's tarnwell-cli in turn with this one's
(each beside a reference run of its own) and shows both.

Usage: bench/check_smtp_bench.py [--build DIR] [--delay-ms N] [--messages N]
       [--rerun-messages N] [--runs N] [--only S|R] [--any-sessions] [--against DIR]
"""
import argparse
import os
import poplib
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_latency_bench as lat  # noqa: E402  (the proxy, the sink, the mailbox and the data folder)

ROOT = lat.ROOT


class PipeliningSink(lat.SmtpSink):
    """The test sink, offering PIPELINING in its EHLO answer."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests", "fixtures", "smtp_sink.py"),
                                      folder, "--pipelining"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def sessions(self):
        try:
            with open(os.path.join(self.folder, "sessions")) as f:
                return int(f.read())
        except OSError:
            return 0


class Lines:
    """Buffered reading of CR LF lines and dot-ended blocks from a socket."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def line(self):
        while True:
            at = self.buf.find(b"\r\n")
            if at >= 0:
                out, self.buf = self.buf[:at], self.buf[at + 2:]
                return out
            data = self.sock.recv(1 << 16)
            if not data:
                raise ConnectionError("closed")
            self.buf += data

    def block(self):
        """The lines of a multi-line answer after its status line, up to the "." line."""
        out = []
        while True:
            l = self.line()
            if l == b".":
                return out
            out.append(l[1:] if l.startswith(b"..") else l)


def send_in_background(sock, data):
    t = threading.Thread(target=sock.sendall, args=(data,), daemon=True)
    t.start()
    return t


def sender_kind(header_lines):
    for l in header_lines:
        if l.lower().startswith(b"from:"):
            if b"@blocked.example" in l:
                return "blocked"
            if b"@unknown.example" in l:
                return "unknown"
            return "allowed"
    return "unknown"


def address_of(header_lines):
    for l in header_lines:
        if l.lower().startswith(b"from:"):
            m = re.search(rb"<([^>]+)>", l)
            return (m.group(1) if m else l[5:].strip()).decode()
    return ""


def pop3_same_work(port, archive):
    """The filtered check's POP3 work in the fewest flights; the challenges to send."""
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    r = Lines(s)
    r.line()
    s.sendall(f"USER {lat.USER}\r\nPASS {lat.PASSWORD}\r\nUIDL\r\nLIST\r\n".encode())
    for _ in range(2):
        if not r.line().startswith(b"+OK"):
            raise RuntimeError("login refused")
    r.line()
    uids = r.block()
    r.line()
    count = len(r.block())
    t = send_in_background(s, b"".join(b"TOP %d 0\r\n" % n for n in range(1, count + 1)))
    kinds, recipients = {}, {}
    for n in range(1, count + 1):
        r.line()
        header = r.block()
        kinds[n] = sender_kind(header)
        if kinds[n] == "unknown":
            recipients[n] = address_of(header)
    t.join()
    unknown = [n for n in range(1, count + 1) if kinds[n] == "unknown"]
    t = send_in_background(s, b"".join(b"RETR %d\r\n" % n for n in unknown))
    for n in unknown:
        r.line()
        with open(os.path.join(archive, f"{n}.eml"), "wb") as f:
            f.write(b"\r\n".join(r.block()) + b"\r\n")
            f.flush()
            os.fsync(f.fileno())
    t.join()
    doomed = [n for n in range(1, count + 1) if kinds[n] != "allowed"]
    s.sendall(b"".join(b"DELE %d\r\n" % n for n in doomed) + b"QUIT\r\n")
    for _ in range(len(doomed) + 1):
        r.line()
    s.close()
    return [recipients[n] for n in unknown], len(uids)


def smtp_one_session(port, recipients):
    """The challenges over one pipelined SMTP session (RFC 2920)."""
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    r = Lines(s)

    def reply():
        while True:
            l = r.line()
            if l[3:4] != b"-":
                return int(l[:3])

    reply()
    s.sendall(b"EHLO bench\r\n")
    reply()
    body = ("From: Bench <%s>\r\nTo: %%s\r\nSubject: You have been processed, please reply.\r\n"
            "Auto-Submitted: auto-replied\r\n\r\nPlease answer with the number as subject.\r\n.\r\n" % lat.USER)
    pending = None
    for rcpt in recipients + [None]:
        flight = b""
        if pending is not None:
            flight += (body % pending).encode()
        if rcpt is not None:
            flight += f"MAIL FROM:<{lat.USER}>\r\nRCPT TO:<{rcpt}>\r\nDATA\r\n".encode()
        s.sendall(flight)
        if pending is not None and reply() != 250:
            raise RuntimeError("message refused")
        if rcpt is not None and (reply(), reply(), reply()) != (250, 250, 354):
            raise RuntimeError("transaction refused")
        pending = rcpt
    s.sendall(b"QUIT\r\n")
    reply()
    s.close()


def fresh_server(demo, folder, messages):
    """A private Dovecot holding messages, started."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    server = demo.PrivateDovecot(folder, user=lat.USER, password=lat.PASSWORD)
    for data in messages:
        server.add_message(data)
    server.start()
    return server


def write_data_folder(folder, port, stored_password, smtp_port, quick):
    """The latency bench's data folder, with quick checks on or off."""
    lat.write_data_folder(folder, port, stored_password, smtp_port)
    ini = os.path.join(folder, "Tarnwell 1.0.ini")
    with open(ini, newline="") as f:
        text = f.read()
    with open(ini, "w", newline="") as f:
        f.write(text.replace("QuickCheck=0\r\n", f"QuickCheck={1 if quick else 0}\r\n"))


def run_cli(cli, folder, expected):
    """Seconds of one whole tarnwell-cli run: a new run pays its own start."""
    return lat.run_cli(cli, folder, expected)[1]


def poplib_listing(port):
    """Login, the unique-id listing and QUIT: the least a quick check can do."""
    start = time.perf_counter()
    box = poplib.POP3("127.0.0.1", port, timeout=60)
    box.user(lat.USER)
    box.pass_(lat.PASSWORD)
    box.uidl()
    box.quit()
    return time.perf_counter() - start


def ratio_line(key, what, ours, theirs, target):
    ratios = [a / b for a, b in zip(ours, theirs)]
    med = statistics.median(ratios)
    print(f"  {key}. {what}")
    print(f"     tarnwell-cli median {statistics.median(ours):7.3f} s   reference median {statistics.median(theirs):7.3f} s")
    print(f"     ratio median {med:5.2f}  min {min(ratios):5.2f}  (runs {', '.join(f'{x:.2f}' for x in ratios)})"
          f"   target <= {target:.2f}: {'met' if med <= target else 'NOT met'}")


def case_s(args, demo, cli, stored, work, delay):
    sink = PipeliningSink(os.path.join(work, "sink"))
    smtp_proxy = lat.DelayProxy(sink.port, delay)
    mixed = lat.mailbox(demo, args.messages, mixed=True)
    challenged = args.messages // 5
    ours, theirs, smtp_only = [], [], []
    try:
        for _ in range(args.runs):
            for who in ("tarnwell", "reference"):
                server = fresh_server(demo, os.path.join(work, "server"), mixed)
                proxy = lat.DelayProxy(server.port, delay)
                try:
                    before, sessions = sink.count(), sink.sessions()
                    if who == "tarnwell":
                        data = os.path.join(work, "data")
                        write_data_folder(data, proxy.port, stored, smtp_proxy.port, quick=False)
                        lat.clear_program_folder(work)
                        ours.append(run_cli(cli, data, args.messages * 3 // 5))
                    else:
                        archive = os.path.join(work, "archive")
                        shutil.rmtree(archive, ignore_errors=True)
                        os.makedirs(archive)
                        start = time.perf_counter()
                        recipients, _ = pop3_same_work(proxy.port, archive)
                        middle = time.perf_counter()
                        smtp_one_session(smtp_proxy.port, recipients)
                        theirs.append(time.perf_counter() - start)
                        smtp_only.append(time.perf_counter() - middle)
                    got, made = sink.count() - before, sink.sessions() - sessions
                    left = len(os.listdir(os.path.join(server.maildir, "new"))) + \
                        len(os.listdir(os.path.join(server.maildir, "cur")))
                    if got != challenged or (made != 1 and not args.any_sessions) or \
                            left != args.messages - 2 * challenged:
                        raise RuntimeError(f"case S, {who}: {got} challenges over {made} sessions, {left} left")
                finally:
                    proxy.stop()
                    server.stop()
    finally:
        smtp_proxy.stop()
        sink.stop()
    ratio_line("S", f"first full check, {args.messages} messages, 1/5 blocked, 1/5 unknown ({challenged} "
               "challenges, one SMTP session each side)", ours, theirs, 1.10)
    print(f"     (the reference's SMTP session alone: median {statistics.median(smtp_only):.3f} s)")


def case_r(args, demo, cli, stored, work, delay, other=None):
    big = lat.mailbox(demo, args.rerun_messages, mixed=False)
    server = fresh_server(demo, os.path.join(work, "server"), big)
    proxy = lat.DelayProxy(server.port, delay)
    clis = [cli] + ([other] if other else [])
    ours = [[] for _ in clis]
    theirs = [[] for _ in clis]
    flights = [([], []) for _ in clis]  # the client's flights (round trips) of each run
    try:
        data = os.path.join(work, "data")
        write_data_folder(data, proxy.port, stored, 1, quick=True)
        run_cli(cli, data, args.rerun_messages)  # the first run: reads every header, keeps the listing
        proxy.take_flights()
        for _ in range(args.runs):
            for i, program in enumerate(clis):  # the builds in turn, each beside its own reference run
                ours[i].append(run_cli(program, data, args.rerun_messages))
                flights[i][0].append(proxy.take_flights())
                theirs[i].append(poplib_listing(proxy.port))
                flights[i][1].append(proxy.take_flights())
    finally:
        proxy.stop()
        server.stop()
    print(f"  (load average {os.getloadavg()[0]:.2f})")
    for i, program in enumerate(clis):
        label = "" if not other else (" [this build]" if i == 0 else f" [{args.against}]")
        ratio_line("R", f"second tarnwell-cli check (a new run) of an unchanged {args.rerun_messages}-message mailbox, "
                   f"against login + UIDL + QUIT{label}", ours[i], theirs[i], 1.10)
        print(f"     round trips (client flights through the proxy) ours / reference: "
              f"{statistics.median(flights[i][0]):g} / {statistics.median(flights[i][1]):g}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--delay-ms", type=float, default=20.0)
    ap.add_argument("--messages", type=int, default=1000)
    ap.add_argument("--rerun-messages", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", choices=("S", "R"))
    ap.add_argument("--against", help="case R: a second build folder whose tarnwell-cli runs in turn with this one's")
    ap.add_argument("--any-sessions", action="store_true",
                    help="accept more than one SMTP session per check (to measure an older build)")
    args = ap.parse_args()

    cli = os.path.join(os.path.abspath(args.build), "bin", "tarnwell-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"check_smtp_bench: {cli} is missing; build the target tarnwell-cli first")
    demo = lat.load_demo_module()
    work = tempfile.mkdtemp(prefix="tarnwell-smtp-")
    os.chmod(work, 0o755)  # Dovecot's unprivileged processes must reach the server folder
    os.makedirs(os.path.join(work, "bin"))
    cli = shutil.copy2(cli, os.path.join(work, "bin", "tarnwell-cli"))
    delay = args.delay_ms / 1000.0
    stored = demo.scramble(cli, lat.PASSWORD)
    print(f"Through proxies delaying {args.delay_ms:g} ms each way, runs alternating ({args.runs} each):")
    try:
        if args.only in (None, "S"):
            case_s(args, demo, cli, stored, work, delay)
        if args.only in (None, "R"):
            other = None
            if args.against:
                os.makedirs(os.path.join(work, "other"))
                other = shutil.copy2(os.path.join(os.path.abspath(args.against), "bin", "tarnwell-cli"),
                                     os.path.join(work, "other", "tarnwell-cli"))
            case_r(args, demo, cli, stored, work, delay, other)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
