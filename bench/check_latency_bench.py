#!/usr/bin/env python3
"""Checks over a slow link: tarnwell-cli against mpop through a delaying proxy.

A private Dovecot on loopback is reached through a proxy of our own that holds
every chunk of data 20 ms in each direction (about 41 ms round trip), as a mail
server a few countries away. Measured side by side in one run:

  A. first full check of 1,000 messages, every sender allowed, against mpop's full
     download of the same mailbox (every message whole, kept on the server);
  B. first full check of 1,000 messages where a fifth of the senders are blocked and
     a fifth unknown (archived, challenged through a local SMTP sink, deleted), with
     SafeDelete on, against mpop's full download of the same mailbox;
  C. quick check of an unchanged 10,000-message mailbox (the second pass of one
     tarnwell-cli run: login plus one listing).

Prints each figure and its ratio. Targets: A at most 1.0 times mpop, B at most 2.0
times mpop, C under 0.3 s; C is also shown beside the same exchange made by
python3's poplib, the floor the server and the machine allow.

Usage: bench/check_latency_bench.py [--build DIR] [--delay-ms N] [--messages N]
       [--quick-messages N] [--runs N]
"""
import argparse
import asyncio
import importlib.util
import os
import poplib
import shutil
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
    arrived, in each direction, keeping the order (latency without a bandwidth cap)."""

    def __init__(self, target_port, delay):
        self.target_port = target_port
        self.delay = delay
        self.port = 0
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

    async def _pipe(self, reader, writer):
        queue = asyncio.Queue()
        loop = asyncio.get_running_loop()

        async def feed():
            try:
                while True:
                    data = await reader.read(65536)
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
        try:
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", self.target_port)
        except OSError:
            writer.close()
            return
        try:
            await asyncio.gather(self._pipe(reader, up_writer), self._pipe(up_reader, writer))
        except asyncio.CancelledError:
            pass  # the proxy is stopping
        finally:
            for w in (writer, up_writer):
                w.close()

    def stop(self):
        async def shutdown():
            self.server.close()
            tasks = [t for t in asyncio.all_tasks() if t is not asyncio.current_task()]
            for task in tasks:
                task.cancel()
            # Let them close their sockets while the loop still runs.
            await asyncio.gather(*tasks, return_exceptions=True)

        asyncio.run_coroutine_threadsafe(shutdown(), self.loop).result(5)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


class SmtpSink:
    """tests/fixtures/smtp_sink.py as a process; counts what it received."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        # The Debian interpreter, which has python3-aiosmtpd (the fixture's own first line).
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests", "fixtures", "smtp_sink.py"), folder],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def count(self):
        return len([n for n in os.listdir(self.folder) if n.endswith(".eml")])

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)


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


def fresh_server(demo, folder, messages):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    server = demo.PrivateDovecot(folder, user=USER, password=PASSWORD)
    for data in messages:
        server.add_message(data)
    server.start()
    return server


def write_data_folder(folder, port, stored_password, smtp_port, quick):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    ini = ("[Options]\r\nNumAccounts=1\r\n"
           f"QuickCheck={1 if quick else 0}\r\nSafeDelete=1\r\nShowSplash=0\r\nTimeOut=60\r\nBlackListSpam=0\r\n"
           "[Account1]\r\nName=Bench\r\nServer=127.0.0.1\r\n"
           f"Port={port}\r\nSMTPServer=127.0.0.1\r\nSMTPPort={smtp_port}\r\nProtocol=POP3\r\n"
           f"Login={USER}\r\nPassword={stored_password}\r\nEnabled=1\r\nTLS=off\r\n")
    with open(os.path.join(folder, "Tarnwell 1.0.ini"), "w", newline="") as f:
        f.write(ini)
    with open(os.path.join(folder, "WhiteList.dat"), "w", newline="") as f:
        f.write("*@ok.example\r\n")
    with open(os.path.join(folder, "BlackList.dat"), "w", newline="") as f:
        f.write("*@blocked.example\r\n")


def run_cli(cli, folder, expected, passes=1):
    start = time.perf_counter()
    r = subprocess.run([cli, "check", folder, "--json", "--passes", str(passes)], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, env=dict(os.environ, TARNWELL_CLI_TIMES="1"))
    elapsed = time.perf_counter() - start
    if r.returncode != 0 or r.stdout.count(b'"msgNum"') < expected:
        raise RuntimeError(f"tarnwell-cli check failed ({r.stdout.count(b'msgNum')} messages listed):\n" +
                           r.stderr.decode(errors="replace"))
    passes_s = [float(l.split()[2]) for l in r.stderr.decode(errors="replace").splitlines() if l.startswith("pass ")]
    return elapsed, passes_s


def run_mpop(mpop, work, port, expected):
    conf = os.path.join(work, "mpoprc")
    box = os.path.join(work, "mpop.mbox")
    for p in (box, os.path.join(work, "mpop-uidls")):
        if os.path.exists(p):
            os.remove(p)
    open(box, "w").close()
    with open(conf, "w") as f:
        f.write(f"account bench\nhost 127.0.0.1\nport {port}\nuser {USER}\npassword {PASSWORD}\n"
                f"tls off\nauth user\nonly_new off\nkeep on\nuidls_file {work}/mpop-uidls\n"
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


def poplib_listing(port):
    """Login, the unique-id listing and QUIT: the least a quick check can do."""
    start = time.perf_counter()
    box = poplib.POP3("127.0.0.1", port, timeout=60)
    box.user(USER)
    box.pass_(PASSWORD)
    box.uidl()
    box.quit()
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--delay-ms", type=float, default=20.0)
    ap.add_argument("--messages", type=int, default=1000)
    ap.add_argument("--quick-messages", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()

    cli = os.path.join(os.path.abspath(args.build), "bin", "tarnwell-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"check_latency_bench: {cli} is missing; build the target tarnwell-cli first")
    mpop = shutil.which("mpop")
    if not mpop:
        sys.exit("check_latency_bench: mpop is not installed (apt-get install mpop)")
    demo = load_demo_module()
    work = tempfile.mkdtemp(prefix="tarnwell-latency-")
    os.chmod(work, 0o755)  # Dovecot's unprivileged processes must reach the server folder
    # The junk archive and the junk lists live beside the executable: a private copy
    # keeps them out of the build folder and starts every bench afresh.
    os.makedirs(os.path.join(work, "bin"))
    cli = shutil.copy2(cli, os.path.join(work, "bin", "tarnwell-cli"))
    delay = args.delay_ms / 1000.0
    stored = demo.scramble(cli, PASSWORD)
    sink = SmtpSink(os.path.join(work, "sink"))
    results = []
    try:
        # A: every sender allowed; nothing changes on the server, one server for all runs.
        allowed = mailbox(demo, args.messages, mixed=False)
        server = fresh_server(demo, os.path.join(work, "server"), allowed)
        proxy = DelayProxy(server.port, delay)
        data = os.path.join(work, "data")
        try:
            write_data_folder(data, proxy.port, stored, sink.port, quick=False)
            cli_a = min(run_cli(cli, data, args.messages)[0] for _ in range(args.runs))
            mpop_a = min(run_mpop(mpop, work, proxy.port, args.messages) for _ in range(args.runs))
        finally:
            proxy.stop()
            server.stop()
        results.append(("A", f"first full check, {args.messages} messages, all allowed", cli_a, mpop_a, 1.0))

        # B: blocked and unknown senders are deleted: a fresh mailbox for every run.
        mixed = mailbox(demo, args.messages, mixed=True)
        cli_b, mpop_b = [], []
        for _ in range(args.runs):
            server = fresh_server(demo, os.path.join(work, "server"), mixed)
            proxy = DelayProxy(server.port, delay)
            try:
                mpop_b.append(run_mpop(mpop, work, proxy.port, args.messages))
                write_data_folder(data, proxy.port, stored, sink.port, quick=False)
                before = sink.count()
                cli_b.append(run_cli(cli, data, args.messages * 3 // 5)[0])
                challenged = sink.count() - before
                left = len(os.listdir(os.path.join(server.maildir, "new"))) + \
                    len(os.listdir(os.path.join(server.maildir, "cur")))
                if challenged != args.messages // 5 or left != args.messages - 2 * (args.messages // 5):
                    raise RuntimeError(f"case B: {challenged} challenges and {left} messages left")
            finally:
                proxy.stop()
                server.stop()
        results.append(("B", f"first full check, {args.messages} messages, 1/5 blocked, 1/5 unknown",
                        min(cli_b), min(mpop_b), 2.0))

        # C: quick check of an unchanged big mailbox: the second pass of one run.
        big = mailbox(demo, args.quick_messages, mixed=False)
        server = fresh_server(demo, os.path.join(work, "server"), big)
        proxy = DelayProxy(server.port, delay)
        try:
            write_data_folder(data, proxy.port, stored, sink.port, quick=True)
            quick = min(run_cli(cli, data, args.quick_messages, passes=2)[1][1] for _ in range(args.runs))
            floor = min(poplib_listing(proxy.port) for _ in range(args.runs))
        finally:
            proxy.stop()
            server.stop()
    finally:
        sink.stop()
        shutil.rmtree(work, ignore_errors=True)

    print(f"Checks through a proxy delaying {args.delay_ms:g} ms each way (best of {args.runs}):")
    for key, what, tw, mp, target in results:
        ratio = tw / mp
        print(f"  {key}. {what}")
        print(f"     tarnwell-cli {tw:7.3f} s   mpop full download {mp:7.3f} s   ratio {ratio:5.2f}"
              f"   (target <= {target:.1f}: {'met' if ratio <= target else 'NOT met'})")
    print(f"  C. quick check of an unchanged {args.quick_messages}-message mailbox")
    print(f"     tarnwell-cli {quick:7.3f} s   (target < 0.3 s: {'met' if quick < 0.3 else 'NOT met'})")
    print(f"     python3 poplib, the same exchange (login, UIDL, QUIT) {floor:7.3f} s   ratio {quick / floor:5.2f}")


if __name__ == "__main__":
    main()
