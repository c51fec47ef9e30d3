#!/usr/bin/env python3
"""Checks against a client doing the same work, on a private Dovecot.

tarnwell-cli is measured side by side with a pipelined POP3 client of our own that
does the least the same check needs, in the fewest round trips the protocol allows:

  greeting; CAPA (PIPELINING and STLS must be known before the login); USER, PASS,
  UIDL and LIST in one flight; every "TOP n 0" in one flight; QUIT (not waited for
  when nothing was deleted; waited for when something was, as the server deletes
  only then). The reference reads every answer but parses no header: it is the floor
  the server and the link allow, not another mail program.

For the filtered case the reference also fetches the unknown senders' messages whole
(RETR, pipelined), deletes the blocked and unknown ones (DELE, pipelined) and sends
the challenge mails in one SMTP session (pipelined when the server offers it).

Runs alternate (tarnwell-cli, reference, tarnwell-cli, ...) after one untimed session
that lets Dovecot index the mailbox; every figure is the
median and the minimum of the per-run ratios. A proxy of our own holds every chunk
`delay` in each direction (20 ms: about 41 ms round trip); it logs every chunk, and
the client's flights (data sent after data was received) are the round trips shown.
The time of tarnwell-cli is its check (TARNWELL_CLI_TIMES "pass 1", connection to
QUIT, from the loaded data folder); the whole process is shown beside it, and for the
header scans one run of mpop's full download into a tmpfs folder, for reference only
(when mpop is installed).

Cases (--cases, comma-separated):
  first     first full check of --messages (default 1000) all-allowed messages at
            each --delays-ms (default 20,50: 41 and 100 ms round trips)
  big       the same with --big-messages (default 10000) at 20 ms
  loopback  first full check without a proxy, at 1,000 and --loop-messages (default
            50000): ratio, cost per message, resident memory with --json
  large     --large-count (default 50) messages of 2 MB from unknown senders at 20 ms:
            archived and deleted, against mpop's full download into a tmpfs folder
  filtered  --messages with a fifth blocked and a fifth unknown (challenged through a
            local SMTP sink behind the same delay), against the reference plus one
            SMTP session

Usage: bench/check_latency_bench.py [--build DIR] [--cases LIST] [--runs N] ...
"""
import argparse
import asyncio
import importlib.util
import os
import shutil
import smtplib
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
USER = "bench@example.test"  # an address: challenges are sent from it
PASSWORD = "bench-password"


def load_demo_module():
    found = importlib.util.spec_from_file_location("demo_mailbox", os.path.join(ROOT, "scripts", "demo-mailbox.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class DelayProxy:
    """TCP proxy on 127.0.0.1 that delivers every chunk `delay` seconds after it
    arrived, in each direction, keeping the order (latency without a bandwidth cap).
    Logs (direction, time) of every chunk read: 'c' from the client, 's' from the server."""

    def __init__(self, target_port, delay):
        self.target_port = target_port
        self.delay = delay
        self.port = 0
        self.log = []
        self.connections = set()  # the tasks serving a client, cancelled by stop()
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(ready,), daemon=True)
        self.thread.start()
        ready.wait()

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)

        async def start():
            self.server = await asyncio.start_server(self._client, "127.0.0.1", 0)
            self.port = self.server.sockets[0].getsockname()[1]

        self.loop.run_until_complete(start())
        ready.set()
        self.loop.run_forever()

    async def _pipe(self, reader, writer, direction):
        queue = asyncio.Queue()
        loop = asyncio.get_running_loop()

        async def feed():
            try:
                while True:
                    data = await reader.read(262144)
                    if data:
                        self.log.append(direction)
                    queue.put_nowait((loop.time() + self.delay, data))
                    if not data:
                        return
            except (ConnectionError, OSError):
                queue.put_nowait((loop.time(), b""))

        async def deliver():
            try:
                while True:
                    due, data = await queue.get()
                    wait = due - loop.time()
                    if wait > 0:
                        await asyncio.sleep(wait)
                    if not data:
                        if writer.can_write_eof():
                            writer.write_eof()
                        return
                    writer.write(data)
                    await writer.drain()
            except (ConnectionError, OSError):
                pass

        await asyncio.gather(feed(), deliver())

    async def _client(self, reader, writer):
        task = asyncio.current_task()
        self.connections.add(task)
        try:
            await self._serve(reader, writer)
        except asyncio.CancelledError:
            writer.close()  # the proxy is stopping
        finally:
            self.connections.discard(task)

    async def _serve(self, reader, writer):
        try:
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", self.target_port)
        except OSError:
            writer.close()
            return
        try:
            await asyncio.gather(self._pipe(reader, up_writer, "c"), self._pipe(up_reader, writer, "s"))
        except asyncio.CancelledError:
            pass  # the proxy is stopping
        finally:
            for w in (writer, up_writer):
                w.close()

    def take_flights(self):
        """The client's flights since the last call: chunks from the client that follow
        a chunk from the server (each is a wait for an answer), over all connections."""
        time.sleep(self.delay * 2 + 0.05)  # let the last chunks through
        log, self.log = self.log, []
        flights, last = 0, "s"
        for d in log:
            if d == "c" and last == "s":
                flights += 1
            last = d
        return flights

    def stop(self):
        async def shutdown():
            # Only the proxy's own connection tasks are cancelled, never the loop's
            # other tasks (asyncio's own, such as a connection being accepted).
            self.server.close()
            tasks = list(self.connections)
            for task in tasks:
                task.cancel()
            await asyncio.gather(*tasks, return_exceptions=True)

        asyncio.run_coroutine_threadsafe(shutdown(), self.loop).result(5)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


class SmtpSink:
    """tests/fixtures/smtp_sink.py as a process; counts what it received."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests", "fixtures", "smtp_sink.py"), folder],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def count(self):
        return len([n for n in os.listdir(self.folder) if n.endswith(".eml")])

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)


# ---- the reference client ---------------------------------------------------------

class Pop3Reader:
    """Reads pipelined POP3 answers from a socket: status lines and dot-ended bodies."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = bytearray()
        self.pos = 0
        self.bytes = 0

    def _more(self):
        data = self.sock.recv(1 << 20)
        if not data:
            raise RuntimeError("reference: the server closed the connection")
        if self.pos > (1 << 20):
            del self.buf[:self.pos]
            self.pos = 0
        self.buf += data
        self.bytes += len(data)

    def line(self):
        while True:
            end = self.buf.find(b"\r\n", self.pos)
            if end >= 0:
                text = bytes(self.buf[self.pos:end])
                self.pos = end + 2
                return text
            self._more()

    def answer(self, multi):
        status = self.line()
        if not status.startswith(b"+OK"):
            if status.startswith(b"-ERR"):
                return status, None
            raise RuntimeError(f"reference: unexpected answer {status[:60]!r}")
        if not multi:
            return status, None
        # The body ends with a line holding a single dot.
        if self.buf[self.pos:self.pos + 3] == b".\r\n":
            self.pos += 3
            return status, b""
        while True:
            end = self.buf.find(b"\r\n.\r\n", self.pos)
            if end >= 0:
                body = bytes(self.buf[self.pos:end + 2])
                self.pos = end + 5
                return status, body
            # Keep the last four bytes: the terminator may straddle two reads.
            self._more()


def send_in_background(sock, data):
    """Sends data from a thread while the caller reads answers: a long flight of
    commands can never wait on answers nobody reads."""
    t = threading.Thread(target=sock.sendall, args=(data,), daemon=True)
    t.start()
    return t


def reference_check(port, expect, retr=(), dele=(), challenges=(), smtp_port=0):
    """The same work as the check, in the fewest round trips: see the module text.
    Returns the number of messages whose header was read."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=120)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    r = Pop3Reader(sock)
    r.answer(False)
    sock.sendall(b"CAPA\r\n")
    caps = r.answer(True)[1] or b""
    if b"PIPELINING" not in caps.upper():
        raise RuntimeError("reference: the server does not pipeline")
    sock.sendall(f"USER {USER}\r\nPASS {PASSWORD}\r\nUIDL\r\nLIST\r\n".encode())
    for multi in (False, False, True, True):
        status, body = r.answer(multi)
        if not status.startswith(b"+OK"):
            raise RuntimeError(f"reference: {status!r}")
    count = body.count(b"\r\n")
    if count != expect:
        raise RuntimeError(f"reference: {count} messages listed, {expect} expected")
    sender = send_in_background(sock, b"".join(b"TOP %d 0\r\n" % n for n in range(1, count + 1)))
    for _ in range(count):
        r.answer(True)
    sender.join()
    if retr or dele:
        sender = send_in_background(sock, b"".join(b"RETR %d\r\n" % n for n in retr) +
                                    b"".join(b"DELE %d\r\n" % n for n in dele))
        for _ in retr:
            r.answer(True)
        for _ in dele:
            r.answer(False)
        sender.join()
    sock.sendall(b"QUIT\r\n")
    if dele:
        r.answer(False)  # the server deletes before it answers
    sock.close()
    if challenges:
        with smtplib.SMTP("127.0.0.1", smtp_port, timeout=120) as smtp:
            for to, text in challenges:
                smtp.sendmail(USER, [to], text)
    return count


# ---- the mailboxes, the data folder, the runs ---------------------------------------

def sender_of(i, mixed):
    if mixed and i % 5 == 1:
        return f"Seller {i} <seller{i}@blocked.example>"
    if mixed and i % 5 == 2:
        return f"Stranger {i} <stranger{i}@unknown.example>"
    return f"Friend {i % 50} <friend{i % 50}@ok.example>"


def mailbox(demo, count, mixed):
    out = []
    for i, data in enumerate(demo.bulk_messages(count)):
        head, _, rest = data.partition(b"\r\n")  # the first line is From:
        out.append(f"From: {sender_of(i, mixed)}".encode() + b"\r\n" + rest)
    return out


def large_mailbox(demo, count, size):
    out = []
    line = b"x" * 76 + b"\r\n"
    body = line * (size // len(line))
    for i, data in enumerate(demo.bulk_messages(count, seed=7)):
        head = data.split(b"\r\n\r\n", 1)[0]
        head = b"From: Stranger %d <stranger%d@unknown.example>\r\n" % (i, i) + head.split(b"\r\n", 1)[1]
        out.append(head + b"\r\n\r\n" + body)
    return out


class Server:
    """A private Dovecot holding messages, with an optional delaying proxy."""

    def __init__(self, demo, folder, messages, delay):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        self.dovecot = demo.PrivateDovecot(folder, user=USER, password=PASSWORD)
        for data in messages:
            self.dovecot.add_message(data)
        self.dovecot.start()
        self.proxy = DelayProxy(self.dovecot.port, delay) if delay > 0 else None
        self.port = self.proxy.port if self.proxy else self.dovecot.port

    def flights(self):
        return self.proxy.take_flights() if self.proxy else 0

    def left(self):
        m = self.dovecot.maildir
        return len(os.listdir(os.path.join(m, "new"))) + len(os.listdir(os.path.join(m, "cur")))

    def stop(self):
        if self.proxy:
            self.proxy.stop()
        self.dovecot.stop()


def write_data_folder(folder, port, stored_password, smtp_port):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    ini = ("[Options]\r\nNumAccounts=1\r\n"
           "QuickCheck=0\r\nSafeDelete=1\r\nShowSplash=0\r\nTimeOut=60\r\nBlackListSpam=0\r\n"
           "[Account1]\r\nName=Bench\r\nServer=127.0.0.1\r\n"
           f"Port={port}\r\nSMTPServer=127.0.0.1\r\nSMTPPort={smtp_port}\r\nProtocol=POP3\r\n"
           f"Login={USER}\r\nPassword={stored_password}\r\nEnabled=1\r\nTLS=off\r\n"
           # Every unknown sender of the filtered case is challenged in its one check, as
           # the reference does: the per-check limit would leave most of them unanswered.
           "ChallengeLimit=100000\r\n")
    with open(os.path.join(folder, "Tarnwell 1.0.ini"), "w", newline="") as f:
        f.write(ini)
    with open(os.path.join(folder, "WhiteList.dat"), "w", newline="") as f:
        f.write("*@ok.example\r\n")
    with open(os.path.join(folder, "BlackList.dat"), "w", newline="") as f:
        f.write("*@blocked.example\r\n")


def clear_program_folder(work):
    """Removes what a run left beside the program (the junk archive, the day's record of
    challenged senders, the locks), so every run starts afresh."""
    folder = os.path.join(work, "bin")
    for name in os.listdir(folder):
        if name != "tarnwell-cli":
            path = os.path.join(folder, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def run_cli(cli, folder, expected):
    """(check seconds, whole-process seconds) of one tarnwell-cli check."""
    start = time.perf_counter()
    proc = subprocess.Popen([cli, "check", folder, "--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=dict(os.environ, TARNWELL_CLI_TIMES="1"))
    out, err = proc.communicate()
    elapsed = time.perf_counter() - start
    if proc.returncode != 0 or out.count(b'"msgNum"') < expected:
        raise RuntimeError(f"tarnwell-cli check failed ({out.count(b'msgNum')} messages listed):\n" +
                           err.decode(errors="replace")[-2000:])
    check = [float(l.split()[2]) for l in err.decode(errors="replace").splitlines() if l.startswith("pass 1:")]
    return check[0], elapsed


def run_cli_rss(cli, folder, expected):
    """Like run_cli, with the peak resident memory of the process in MB. Measured by
    /usr/bin/time: a child forked from this (large) process would count its pages."""
    start = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "maxrss-kb %M", cli, "check", folder, "--json"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(os.environ, TARNWELL_CLI_TIMES="1"))
    elapsed = time.perf_counter() - start
    err = r.stderr.decode(errors="replace")
    if r.returncode != 0 or r.stdout.count(b'"msgNum"') < expected:
        raise RuntimeError(f"tarnwell-cli check failed ({r.stdout.count(b'msgNum')} messages listed):\n" + err[-2000:])
    check = [float(l.split()[2]) for l in err.splitlines() if l.startswith("pass 1:")]
    rss = [int(l.split()[1]) for l in err.splitlines() if l.startswith("maxrss-kb ")]
    return check[0], elapsed, rss[-1] / 1024.0


def run_mpop(mpop, work, port, expected):
    """mpop's full download (every message whole, kept on the server) into a tmpfs folder."""
    shm = tempfile.mkdtemp(prefix="tarnwell-mpop-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        conf = os.path.join(work, "mpoprc")
        box = os.path.join(shm, "mpop.mbox")
        open(box, "w").close()
        with open(conf, "w") as f:
            f.write(f"account bench\nhost 127.0.0.1\nport {port}\nuser {USER}\npassword {PASSWORD}\n"
                    f"tls off\nauth user\nonly_new off\nkeep on\nuidls_file {shm}/mpop-uidls\n"
                    f"delivery mbox {box}\n")
        os.chmod(conf, 0o600)
        start = time.perf_counter()
        r = subprocess.run([mpop, "-C", conf, "-q", "bench"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if r.returncode != 0:
            raise RuntimeError("mpop failed:\n" + r.stderr.decode(errors="replace"))
        with open(box, "rb") as f:
            got = sum(1 for line in f if line.startswith(b"From "))
        if got != expected:
            raise RuntimeError(f"mpop delivered {got} messages, expected {expected}")
        return elapsed
    finally:
        shutil.rmtree(shm, ignore_errors=True)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, case, ours, theirs, flights_ours=None, flights_theirs=None, target=None, extra=""):
        ratios = [a / b for a, b in zip(ours, theirs)]
        row = dict(case=case, ours=statistics.median(ours), theirs=statistics.median(theirs),
                   median=statistics.median(ratios), min=min(ratios),
                   rt=(f"{statistics.median(flights_ours):g} / {statistics.median(flights_theirs):g}"
                       if flights_ours else "-"),
                   target=target, extra=extra, runs=", ".join(f"{r:.2f}" for r in ratios))
        self.rows.append(row)
        print_row(row)
        return row


def print_row(row):
    verdict = ""
    if row["target"] is not None:
        verdict = f"<= {row['target']:.2f} {'met' if row['median'] <= row['target'] else 'NOT met'}"
    print(f"| {row['case']} | {row['ours']:.3f} | {row['theirs']:.3f} | {row['median']:.2f} | {row['min']:.2f} | "
          f"{row['rt']} | {verdict} | {row['extra']}; ratios {row['runs']} |", flush=True)


def alternate(runs, ours, theirs):
    a, b = [], []
    for _ in range(runs):
        a.append(ours())
        b.append(theirs())
    return a, b


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--cases", default="first,big,loopback,large,filtered")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--messages", type=int, default=1000)
    ap.add_argument("--delays-ms", default="20,50")
    ap.add_argument("--big-messages", type=int, default=10000)
    ap.add_argument("--loop-messages", type=int, default=50000)
    ap.add_argument("--large-count", type=int, default=50)
    ap.add_argument("--large-mb", type=float, default=2.0)
    args = ap.parse_args()
    cases = set(args.cases.split(","))

    cli = os.path.join(os.path.abspath(args.build), "bin", "tarnwell-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"check_latency_bench: {cli} is missing; build the target tarnwell-cli first")
    mpop = shutil.which("mpop")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("check_latency_bench: /usr/bin/time is missing (Debian package time)")
    if "large" in cases and not mpop:
        sys.exit("check_latency_bench: mpop is not installed (scripts/install-deps.sh installs it)")
    demo = load_demo_module()
    # Everything in a tmpfs when there is one: the server's mailbox, mpop's mbox and the
    # program's junk archive alike, so flushing to a disk weighs on neither side.
    work = tempfile.mkdtemp(prefix="tarnwell-latency-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    os.chmod(work, 0o755)  # Dovecot's unprivileged processes must reach the server folder
    # The junk archive and the junk lists live beside the executable: a private copy
    # keeps them out of the build folder and starts every bench afresh.
    os.makedirs(os.path.join(work, "bin"))
    cli = shutil.copy2(cli, os.path.join(work, "bin", "tarnwell-cli"))
    stored = demo.scramble(cli, PASSWORD)
    data = os.path.join(work, "data")
    table = Table()
    print("| case | tarnwell-cli check s (median) | reference s (median) | ratio median | ratio min | "
          "round trips ours / reference | target | notes |")
    print("|---|---|---|---|---|---|---|---|", flush=True)

    def header_scan(count, delay_ms, target, label):
        server = Server(demo, os.path.join(work, "server"), mailbox(demo, count, mixed=False), delay_ms / 1000.0)
        try:
            write_data_folder(data, server.port, stored, 25)
            whole, flights_a, flights_b = [], [], []

            def ours():
                check, elapsed = run_cli(cli, data, count)
                whole.append(elapsed)
                flights_a.append(server.flights())
                return check

            def theirs():
                start = time.perf_counter()
                reference_check(server.port, count)
                elapsed = time.perf_counter() - start
                flights_b.append(server.flights())
                return elapsed

            # Dovecot indexes a mailbox at its first session: that cost falls on neither side.
            reference_check(server.port, count)
            server.flights()
            a, b = alternate(args.runs, ours, theirs)
            extra = f"whole process {statistics.median(whole):.3f} s"
            if mpop:
                # For reference only: mpop moves every message whole, so it does more work.
                extra += f"; mpop full download into tmpfs {run_mpop(mpop, work, server.port, count):.3f} s"
            return table.add(label, a, b, flights_a if delay_ms else None, flights_b, target, extra)
        finally:
            server.stop()

    try:
        if "first" in cases:
            for d in [float(x) for x in args.delays_ms.split(",")]:
                header_scan(args.messages, d, 1.10, f"first check, {args.messages} msgs, {2 * d + 1:g} ms")
        if "big" in cases:
            header_scan(args.big_messages, 20.0, 1.20, f"first check, {args.big_messages} msgs, 41 ms")
        if "loopback" in cases:
            small = header_scan(1000, 0, None, "first check, 1000 msgs, loopback")
            middle = header_scan(10000, 0, None, "first check, 10000 msgs, loopback")
            big = header_scan(args.loop_messages, 0, 1.20, f"first check, {args.loop_messages} msgs, loopback")
            server = Server(demo, os.path.join(work, "server"), mailbox(demo, args.loop_messages, mixed=False), 0)
            try:
                write_data_folder(data, server.port, stored, 25)
                reference_check(server.port, args.loop_messages)
                _, _, rss = run_cli_rss(cli, data, args.loop_messages)
            finally:
                server.stop()
            # The whole time per message flatters the small mailbox less than it seems:
            # the fixed costs (greeting, login) are shared out. The cost of each further
            # message (1,000 to 10,000, then 10,000 to N) is the figure that must stay flat.
            per_small = small["ours"] / 1000 * 1e6
            per_big = big["ours"] / args.loop_messages * 1e6
            slope_low = (middle["ours"] - small["ours"]) / 9000 * 1e6
            slope_high = (big["ours"] - middle["ours"]) / (args.loop_messages - 10000) * 1e6
            print(f"\ncost per message: {per_small:.1f} us at 1000, {per_big:.1f} us at {args.loop_messages}; "
                  f"each further message {slope_low:.1f} us from 1000 to 10000, {slope_high:.1f} us from 10000 to "
                  f"{args.loop_messages} ({slope_high / slope_low:.2f}x; target within 1.10x: "
                  f"{'met' if slope_high <= slope_low * 1.10 else 'NOT met'})")
            print(f"peak resident memory, {args.loop_messages} messages with --json: {rss:.0f} MB "
                  f"(target < 150 MB: {'met' if rss < 150 else 'NOT met'})\n", flush=True)
        if "large" in cases:
            size = int(args.large_mb * 1024 * 1024)
            messages = large_mailbox(demo, args.large_count, size)
            ours, theirs, rss_all, flights = [], [], [], []
            for _ in range(args.runs):
                server = Server(demo, os.path.join(work, "server"), messages, 0.020)
                try:
                    theirs.append(run_mpop(mpop, work, server.port, args.large_count))
                    server.flights()
                    write_data_folder(data, server.port, stored, 25)
                    # Unknown senders are archived and deleted; no SMTP server: the
                    # challenges fail and are logged, which deletes nothing less.
                    check, _, rss = run_cli_rss(cli, data, 0)
                    flights.append(server.flights())
                    if server.left() != 0:
                        raise RuntimeError(f"large: {server.left()} messages left on the server")
                    ours.append(check)
                    rss_all.append(rss)
                finally:
                    server.stop()
                clear_program_folder(work)
            table.add(f"{args.large_count} x {args.large_mb:g} MB unknown senders, 41 ms, against mpop into tmpfs",
                      ours, theirs, None, None, 1.20,
                      f"peak RSS {max(rss_all):.0f} MB (target < 60 MB); client flights {statistics.median(flights):g}")
        if "filtered" in cases:
            count = args.messages
            mixed = mailbox(demo, count, mixed=True)
            sink = SmtpSink(os.path.join(work, "sink"))
            smtp_proxy = DelayProxy(sink.port, 0.020)
            unknown = [i + 1 for i in range(count) if i % 5 == 2]
            gone = [i + 1 for i in range(count) if i % 5 in (1, 2)]
            challenge = ("From: " + USER + "\r\nSubject: Please confirm your message\r\n\r\n" +
                         "Your message is waiting for your confirmation. Reply to this mail.\r\n" * 12)
            ours, theirs = [], []
            try:
                for _ in range(args.runs):
                    server = Server(demo, os.path.join(work, "server"), mixed, 0.020)
                    try:
                        write_data_folder(data, server.port, stored, smtp_proxy.port)
                        before = sink.count()
                        ours.append(run_cli(cli, data, count - len(gone))[0])
                        if sink.count() - before != len(unknown) or server.left() != count - len(gone):
                            raise RuntimeError(f"filtered: {sink.count() - before} challenges, {server.left()} left")
                    finally:
                        server.stop()
                    clear_program_folder(work)
                    server = Server(demo, os.path.join(work, "server"), mixed, 0.020)
                    try:
                        start = time.perf_counter()
                        reference_check(server.port, count, retr=unknown, dele=gone,
                                        challenges=[(f"stranger{i - 1}@unknown.example", challenge) for i in unknown],
                                        smtp_port=smtp_proxy.port)
                        theirs.append(time.perf_counter() - start)
                    finally:
                        server.stop()
            finally:
                smtp_proxy.stop()
                sink.stop()
            table.add(f"filtered check, {count} msgs, POP3 and SMTP 41 ms away", ours, theirs, None, None, 1.10,
                      "reference: header scan, RETR/DELE pipelined, one SMTP session")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"\n{args.runs} alternating runs per case; ratio = tarnwell-cli check / reference of the same run.")
    print("| case | tarnwell-cli check s (median) | reference s (median) | ratio median | ratio min | "
          "round trips ours / reference | target | notes |")
    print("|---|---|---|---|---|---|---|---|")
    for row in table.rows:
        print_row(row)


if __name__ == "__main__":
    main()
