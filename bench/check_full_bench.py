#!/usr/bin/env python3
"""Full check of a 2,000-message mailbox on a private loopback Dovecot, three ways.

- tarnwell-cli check: a full check (QuickCheck off) with SafeDelete on, as the program
  does it: the login, CAPA and both listings in one flight, then every TOP n 0 sent
  ahead, parsing every header.
- python3 poplib: one sequential loop (STAT, then per message LIST n, TOP n 0 and
  UIDL n), parsing each header with the standard email parser: a client that waits
  for every answer. bench/check_latency_bench.py compares with a pipelined one.
- mpop (when installed): reads every header through its filter (TOP), skipping
  every message, so nothing is downloaded or deleted.

Prints the wall time of each (best of --runs) and the ratios to tarnwell-cli.

Usage: bench/check_full_bench.py [--build DIR] [--messages N] [--runs N]
"""
import argparse
import importlib.util
import os
import poplib
import shutil
import subprocess
import sys
import tempfile
import time
from email.parser import BytesHeaderParser

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_demo_module():
    module_spec = importlib.util.spec_from_file_location("demo_mailbox", os.path.join(ROOT, "scripts", "demo-mailbox.py"))
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def timed(fn, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def poplib_loop(port, user, password, expected):
    parser = BytesHeaderParser()
    box = poplib.POP3("127.0.0.1", port, timeout=60)
    box.user(user)
    box.pass_(password)
    count = box.stat()[0]
    if count != expected:
        raise RuntimeError(f"poplib saw {count} messages, expected {expected}")
    for n in range(1, count + 1):
        box.list(n)
        lines = box.top(n, 0)[1]
        parser.parsebytes(b"\r\n".join(lines))
        box.uidl(n)
    box.quit()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--messages", type=int, default=2000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()

    cli = os.path.join(os.path.abspath(args.build), "bin", "tarnwell-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"check_full_bench: {cli} is missing; build the target tarnwell-cli first")
    demo = load_demo_module()
    work = tempfile.mkdtemp(prefix="tarnwell-bench-")
    os.chmod(work, 0o755)  # Dovecot's unprivileged processes must reach the server folder
    server = demo.PrivateDovecot(os.path.join(work, "server"))
    try:
        for data in demo.bulk_messages(args.messages):
            server.add_message(data)
        server.start()

        data_folder = os.path.join(work, "data")
        demo.write_data_folder(data_folder, server.port, demo.scramble(cli, demo.PASSWORD), name="Bench")
        # A full check every time, and every sender allowed so nothing is deleted.
        ini = os.path.join(data_folder, "Tarnwell 1.0.ini")
        with open(ini, newline="") as f:
            text = f.read().replace("QuickCheck=1", "QuickCheck=0")
        with open(ini, "w", newline="") as f:
            f.write(text)
        with open(os.path.join(data_folder, "WhiteList.dat"), "w", newline="") as f:
            f.write("*\r\n")

        pass_times = []

        def run_cli():
            r = subprocess.run([cli, "check", data_folder, "--json"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=dict(os.environ, TARNWELL_CLI_TIMES="1"))
            if r.returncode != 0 or r.stdout.count(b'"msgNum"') != args.messages:
                raise RuntimeError("tarnwell-cli check failed:\n" + r.stderr.decode(errors="replace"))
            for line in r.stderr.decode(errors="replace").splitlines():
                if line.startswith("pass 1: "):
                    pass_times.append(float(line.split()[2]))

        results = [("tarnwell-cli check (whole process)", timed(run_cli, args.runs))]
        results.append(("tarnwell-cli check (the check alone)", min(pass_times)))
        results.append(("python3 poplib loop",
                        timed(lambda: poplib_loop(server.port, demo.USER, demo.PASSWORD, args.messages), args.runs)))

        mpop = shutil.which("mpop")
        if mpop:
            conf = os.path.join(work, "mpoprc")
            with open(conf, "w") as f:
                f.write(f"account bench\nhost 127.0.0.1\nport {server.port}\nuser {demo.USER}\n"
                        f"password {demo.PASSWORD}\ntls off\nauth user\nonly_new off\nkeep on\n"
                        f"uidls_file {work}/mpop-uidls\ndelivery mbox {work}/mpop.mbox\n"
                        "filter cat >/dev/null; exit 2\n")
            os.chmod(conf, 0o600)

            def run_mpop():
                r = subprocess.run([mpop, "-C", conf, "-q", "bench"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
                if r.returncode != 0:
                    raise RuntimeError("mpop failed:\n" + r.stderr.decode(errors="replace"))

            results.append(("mpop (headers through its filter)", timed(run_mpop, args.runs)))
        else:
            print("mpop is not installed: skipped (apt-get install mpop)", file=sys.stderr)
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)

    base = results[0][1]
    print(f"Full check of {args.messages} messages on loopback Dovecot (best of {args.runs}):")
    for name, seconds in results:
        print(f"  {name:36s} {seconds:8.3f} s   ratio to tarnwell-cli {seconds / base:6.2f}")


if __name__ == "__main__":
    main()
