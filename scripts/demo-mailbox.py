#!/usr/bin/env python3
"""A demo mailbox for Tarnwell.

Starts a private Dovecot POP3 server on 127.0.0.1 (a free port, its own config, base
and state folders, never the system instance) with a generated Maildir of realistic
messages: plain text, HTML newsletters, attachments, RFC 2047 encoded subjects and
spam-like senders. Writes a data folder with one account for it (the password stored
in the form `tarnwell-cli scramble` gives) and starts `tarnwell` on that data folder,
or `tarnwell-cli check` when there is no display or when --cli is given. Dovecot is
stopped when the program ends.

Usage:
  scripts/demo-mailbox.py [--cli] [--json] [--build DIR] [--data DIR] [--messages N]

Also used as a module by the benchmarks (bench/check_full_bench.py): see
PrivateDovecot, demo_messages and bulk_messages.
"""
import argparse
import os
import pwd
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from email.message import EmailMessage
from email.headerregistry import Address
from email.utils import format_datetime, make_msgid
import datetime

USER = "demo"
PASSWORD = "demo-password"


def free_port():
    """A port on 127.0.0.1 that is free now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_program(name):
    for d in ("/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"):
        p = os.path.join(d, name)
        if os.access(p, os.X_OK):
            return p
    return shutil.which(name)


class PrivateDovecot:
    """A Dovecot POP3 server of our own on 127.0.0.1, stopped by stop() or on exit."""

    def __init__(self, folder, user=USER, password=PASSWORD):
        self.folder = os.path.abspath(folder)
        self.user = user
        self.password = password
        self.port = 0
        self.proc = None
        self.counter = 0
        if os.geteuid() == 0:
            # Dovecot refuses to access mail as root: the Maildir belongs to "mail".
            pw = pwd.getpwnam("mail")
            self.uid, self.gid = pw.pw_uid, pw.pw_gid
            self.run_as = ""
        else:
            self.uid, self.gid = os.geteuid(), os.getegid()
            me = pwd.getpwuid(self.uid).pw_name
            self.run_as = f"default_login_user = {me}\ndefault_internal_user = {me}\n"
        os.makedirs(self.folder, exist_ok=True)
        os.chmod(self.folder, 0o755)
        for sub in ("run", "state", "home"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        self.maildir = os.path.join(self.folder, "home", user, "Maildir")
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(self.maildir, sub), exist_ok=True)
        for p in (os.path.join(self.folder, "home", user), self.maildir,
                  *(os.path.join(self.maildir, s) for s in ("cur", "new", "tmp"))):
            os.chown(p, self.uid, self.gid)

    def add_message(self, data):
        """Delivers one message (bytes) into new/; returns its unique id."""
        self.counter += 1
        name = f"{int(time.time())}.M{self.counter}P{os.getpid()}.tarnwell-demo"
        tmp = os.path.join(self.maildir, "tmp", name)
        with open(tmp, "wb") as f:
            f.write(data)
        os.chown(tmp, self.uid, self.gid)
        os.rename(tmp, os.path.join(self.maildir, "new", name))
        return name

    def start(self):
        self.port = free_port()
        d = self.folder
        conf = (
            f"base_dir = {d}/run\n"
            f"state_dir = {d}/state\n"
            f"instance_name = tarnwell-demo-{os.getpid()}-{self.port}\n"
            "protocols = pop3\n"
            "listen = 127.0.0.1\n"
            f"log_path = {d}/dovecot.log\n"
            f"{self.run_as}"
            "ssl = no\n"
            "disable_plaintext_auth = no\n"
            "auth_mechanisms = plain\n"
            "auth_failure_delay = 0\n"
            "first_valid_uid = 1\n"
            "first_valid_gid = 1\n"
            f"passdb {{\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u {d}/passwd\n}}\n"
            f"userdb {{\n  driver = static\n  args = uid={self.uid} gid={self.gid} home={d}/home/%u\n}}\n"
            "mail_location = maildir:~/Maildir\n"
            "pop3_uidl_format = %f\n"
            "service pop3-login {\n  chroot =\n"
            f"  inet_listener pop3 {{\n    address = 127.0.0.1\n    port = {self.port}\n  }}\n"
            "  inet_listener pop3s {\n    port = 0\n  }\n}\n"
            "service imap-login {\n  chroot =\n}\n"
            "service anvil {\n  chroot =\n}\n"
        )
        with open(os.path.join(d, "dovecot.conf"), "w") as f:
            f.write(conf)
        with open(os.path.join(d, "passwd"), "w") as f:
            f.write(f"{self.user}:{{PLAIN}}{self.password}\n")
        os.chmod(os.path.join(d, "passwd"), 0o644)
        dovecot = find_program("dovecot")
        if not dovecot:
            raise RuntimeError("dovecot is not installed (scripts/install-deps.sh installs it)")
        # Dovecot keeps stderr open: its output goes to a file.
        out = open(os.path.join(d, "output.log"), "ab")
        self.proc = subprocess.Popen([dovecot, "-c", os.path.join(d, "dovecot.conf"), "-F"],
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        out.close()
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("Dovecot stopped at start:\n" + self.log_text())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2) as s:
                    if s.recv(64).startswith(b"+OK"):
                        return
            except OSError:
                pass
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("Dovecot did not start listening:\n" + self.log_text())

    def log_text(self):
        text = ""
        for name in ("dovecot.log", "output.log"):
            try:
                with open(os.path.join(self.folder, name), errors="replace") as f:
                    text += f.read()
            except OSError:
                pass
        return text

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


# ---- messages ----------------------------------------------------------------------

def _msg(frm, to, subject, when, msgid_domain, **headers):
    m = EmailMessage()
    m["From"] = frm
    m["To"] = to
    m["Subject"] = subject
    m["Date"] = format_datetime(when)
    m["Message-ID"] = make_msgid(domain=msgid_domain)
    for k, v in headers.items():
        m[k.replace("_", "-")] = v
    return m


def demo_messages(now=None):
    """About a dozen realistic messages as bytes, oldest first."""
    now = now or datetime.datetime.now(datetime.timezone.utc)
    cet = datetime.timezone(datetime.timedelta(hours=1))
    me = f"Demo User <{USER}@example.test>"
    out = []

    m = _msg("Anna Schmidt <anna.schmidt@example.org>", me, "Minutes of Tuesday's meeting",
             now - datetime.timedelta(days=2, hours=3), "example.org")
    m.set_content("Hi,\n\nattached below are the points we agreed on:\n\n"
                  "1. Release on Friday\n2. Demo on Monday\n\nAnna\n")
    out.append(m)

    m = _msg("\"Müller, Jürgen\" <juergen@example.de>", me, "Grüße aus München – Wochenende?",
             (now - datetime.timedelta(days=1, hours=20)).astimezone(cet), "example.de", Cc="Anna Schmidt <anna.schmidt@example.org>")
    m.set_content("Hallo!\n\nHast du am Wochenende Zeit? Wir könnten wandern gehen.\n\nJürgen\n")
    out.append(m)

    m = _msg("Tech Weekly <newsletter@news.example.com>", me, "Tech Weekly #142: Rust, GMime and POP3",
             now - datetime.timedelta(days=1, hours=6), "news.example.com",
             List_Id="Tech Weekly <weekly.news.example.com>",
             List_Unsubscribe="<mailto:unsubscribe@news.example.com>", Precedence="bulk")
    m.set_content("This week: why POP3 still matters.\n")
    m.add_alternative("<html><body><h1>Tech Weekly #142</h1><p>This week: <b>why POP3 still matters</b>."
                      "</p><p><a href='https://news.example.com/u'>Unsubscribe</a></p></body></html>",
                      subtype="html")
    out.append(m)

    m = _msg("Billing <billing@shop.example.net>", me, "Your invoice 2026-1187",
             now - datetime.timedelta(hours=30), "shop.example.net", Reply_To="support@shop.example.net")
    m.set_content("Dear customer,\n\nplease find your invoice attached.\n")
    m.add_attachment(b"%PDF-1.4\n% demo invoice\n" + bytes(range(256)) * 8, maintype="application",
                     subtype="pdf", filename="invoice-2026-1187.pdf")
    out.append(m)

    m = _msg("山田 太郎 <yamada@example.jp>", me, "会議の資料について",
             now - datetime.timedelta(hours=26), "example.jp")
    m.set_content("資料を添付しました。よろしくお願いします。\n", charset="utf-8")
    out.append(m)

    m = _msg("Photo Club <club@photos.example.org>", me, "Pictures from the trip",
             now - datetime.timedelta(hours=20), "photos.example.org")
    m.set_content("Some pictures, more to come.\n")
    m.add_related("<html><body><p>The lake:</p><img src='cid:lake'></body></html>", subtype="html")
    m.get_payload()[1].add_related(b"\x89PNG\r\n\x1a\n" + b"\0" * 64, maintype="image", subtype="png", cid="<lake>")
    out.append(m)

    m = _msg("WINNER NOTIFICATION <claims@lottery-intl.example.biz>", f"undisclosed-recipients:;",
             "=?UTF-8?B?WW91IGhhdmUgV09OICQxLDAwMCwwMDAhISE=?=", now - datetime.timedelta(hours=14),
             "lottery-intl.example.biz", X_Priority="1 (Highest)")
    m.set_content("CONGRATULATIONS!!! Send your bank details to claim your prize.\n")
    out.append(m)

    m = _msg("\"Security Team\" <no-reply@secure-bank.example.xyz>", me, "Urgent: verify your account now",
             now - datetime.timedelta(hours=9), "secure-bank.example.xyz", X_Priority="1")
    m.set_content("Your account will be suspended. Click here to verify.\n")
    m.add_alternative("<html><body><p>Your account will be suspended.</p>"
                      "<a href='http://secure-bank.example.xyz/login'>Verify now</a></body></html>", subtype="html")
    out.append(m)

    m = _msg("Out of Office <bob@example.com>", me, "Automatic reply: Project status",
             now - datetime.timedelta(hours=6), "example.com", Auto_Submitted="auto-replied")
    m.set_content("I am out of the office until Monday.\n")
    out.append(m)

    m = _msg("cheap-meds@pharma.example.ru", me, "Cheap m3ds without prescription",
             now - datetime.timedelta(hours=3), "pharma.example.ru", X_Priority="5 (Lowest)")
    m.set_content("Best prices!!!\n")
    out.append(m)

    m = _msg("Carl Jr. <carl@example.net>", f"{me}, team@example.org",
             "Re: Schedule for next week", now - datetime.timedelta(hours=1), "example.net",
             In_Reply_To="<abc@example.org>", Priority="urgent")
    m.set_content("> Can we meet on Tuesday?\n\nTuesday 10:00 works for me.\n")
    out.append(m)

    data = [m.as_bytes(policy=m.policy.clone(linesep="\r\n")) for m in out]
    # One written by hand: an ISO-8859-1 encoded word and no Message-ID.
    data.append((
        "From: =?ISO-8859-1?Q?Fran=E7ois_Lef=E8vre?= <francois@example.fr>\r\n"
        f"To: {me}\r\n"
        "Subject: =?ISO-8859-1?Q?Caf=E9_cr=E8me_=E0_la_gare?=\r\n"
        f"Date: {format_datetime(now - datetime.timedelta(minutes=20))}\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=ISO-8859-1\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n"
        "Rendez-vous au caf\xe9 \xe0 midi ?\r\n").encode("latin-1"))
    return data


def bulk_messages(count, seed=1):
    """count plain messages of a few KB each, for benchmarks."""
    rnd = random.Random(seed)
    base = datetime.datetime(2026, 12, 1, 8, 0, tzinfo=datetime.timezone.utc)
    words = ("mail server filter spam header check account quick full message list "
             "protocol delete safe unique id order time").split()
    out = []
    for i in range(count):
        frm = f"Sender {i % 97} <sender{i % 97}@example{i % 13}.org>"
        subject = " ".join(rnd.choice(words) for _ in range(6)).capitalize() + f" #{i + 1}"
        body = "\r\n".join(" ".join(rnd.choice(words) for _ in range(12)) for _ in range(rnd.randint(10, 60)))
        text = (f"From: {frm}\r\nTo: Bench <bench@example.test>\r\nSubject: {subject}\r\n"
                f"Date: {format_datetime(base + datetime.timedelta(minutes=i))}\r\n"
                f"Message-ID: <bench.{i}.{seed}@example.test>\r\nMIME-Version: 1.0\r\n"
                "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n")
        out.append(text.encode())
    return out


# ---- data folder ---------------------------------------------------------------------

def scramble(cli, password):
    r = subprocess.run([cli, "scramble"], input=password.encode(), stdout=subprocess.PIPE, check=True)
    return r.stdout.decode().strip()


# Senders the demo user knows (allow list) and one blocked spammer; the rest are
# strangers, whose mail goes to the junk archive with a challenge, as in real use.
DEMO_ALLOWED = ["anna.schmidt@example.org", "juergen@example.de", "newsletter@news.example.com",
                "billing@shop.example.net", "yamada@example.jp", "*@photos.example.org", "carl@example.net",
                "francois@example.fr", "bob@example.com"]
DEMO_BLOCKED = ["*@pharma.example.ru"]
DEMO_ACCOUNT = "Tarnwell Demo"


def write_lists(folder, allowed, blocked):
    for name, entries in (("WhiteList.dat", allowed), ("BlackList.dat", blocked)):
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write("".join(e + "\r\n" for e in entries))


def write_data_folder(folder, port, stored_password, name=DEMO_ACCOUNT):
    os.makedirs(folder, exist_ok=True)
    ini = (
        "[Options]\r\n"
        "NumAccounts=1\r\n"
        "QuickCheck=1\r\n"
        "SafeDelete=1\r\n"
        "ShowSplash=0\r\n"
        "CheckStartup=1\r\n"
        "Interval=2\r\n"
        "TimeOut=30\r\n"
        "BlackListSpam=1\r\n"
        "[Account1]\r\n"
        f"Name={name}\r\n"
        "Server=127.0.0.1\r\n"
        "SMTPServer=\r\n"
        f"Port={port}\r\n"
        "SMTPPort=25\r\n"
        "Protocol=POP3\r\n"
        f"Login={USER}\r\n"
        f"Password={stored_password}\r\n"
        "MailProgram=\r\n"
        "Sound=\r\n"
        "Color=clTeal\r\n"
        "Enabled=1\r\n"
        "Interval=2\r\n"
        "TLS=off\r\n"
    )
    with open(os.path.join(folder, "Tarnwell 1.0.ini"), "w", newline="") as f:
        f.write(ini)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(root, "build")))
    ap.add_argument("--data", help="data folder to write (default: a new temporary folder)")
    ap.add_argument("--cli", action="store_true", help="run tarnwell-cli check instead of the window")
    ap.add_argument("--json", action="store_true", help="with --cli: JSON output")
    ap.add_argument("--messages", type=int, default=0, help="add N bulk messages to the demo ones")
    args = ap.parse_args()

    bindir = os.path.join(os.path.abspath(args.build), "bin")
    cli = os.path.join(bindir, "tarnwell-cli")
    gui = os.path.join(bindir, "tarnwell")
    if not os.access(cli, os.X_OK):
        sys.exit(f"demo-mailbox: {cli} is missing; build the target tarnwell-cli first")

    work = tempfile.mkdtemp(prefix="tarnwell-demo-server-")
    server = PrivateDovecot(work)
    rc = 1
    try:
        for data in demo_messages():
            server.add_message(data)
        for data in bulk_messages(args.messages):
            server.add_message(data)
        server.start()
        data_folder = args.data or tempfile.mkdtemp(prefix="tarnwell-demo-data-")
        write_data_folder(data_folder, server.port, scramble(cli, PASSWORD))
        write_lists(data_folder, DEMO_ALLOWED, DEMO_BLOCKED)
        # The junk entries of the demo account live in the program folder; start afresh.
        xdg = os.environ.get("XDG_DATA_HOME", os.path.expanduser("~/.local/share"))
        for program_folder in (bindir, os.path.join(xdg, "tarnwell")):
            try:
                os.remove(os.path.join(program_folder, "Accounts", DEMO_ACCOUNT + ".dat"))
            except OSError:
                pass
        print(f"Demo mailbox: POP3 on 127.0.0.1:{server.port}, user {USER}; data folder {data_folder}",
              file=sys.stderr)
        headless = not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY")
        if args.cli or headless or not os.access(gui, os.X_OK):
            if not args.cli:
                print("No display (or no window program): checking with tarnwell-cli.", file=sys.stderr)
            cmd = [cli, "check", data_folder] + (["--json"] if args.json else [])
        else:
            cmd = [gui, data_folder]
        try:
            rc = subprocess.call(cmd)
        except KeyboardInterrupt:
            rc = 130
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(rc)


if __name__ == "__main__":
    main()
