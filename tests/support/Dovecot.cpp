/*
 * Runs a private Dovecot POP3 server, optionally with IMAP, inside a scratch folder, and lets
 * tests add, list, read and remove inbox messages directly in its Maildir. The constructor checks
 * that the programs exist, picks the mail owner, creates the folders and the password file, makes
 * a test CA and server certificate with openssl, writes a configuration with newly reserved
 * loopback ports, and starts the server, waiting until every port accepts. Stop sends SIGTERM and,
 * after ten seconds, SIGKILL. FPid is -1 whenever no running server is owned. Listing and reading
 * the inbox retry until the file names stop changing.
 */
#include "Dovecot.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so each child gets the test process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {
namespace {
// Returns the first executable match from a fixed list of directories, or an empty string, which
// Available treats as not installed.
std::string FindProgram(const std::string& name) {
  for (const char* dir :
       {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
    std::string path = std::string(dir) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A port on 127.0.0.1 that is free now (the socket stays open until released).
int ReservePort(int& fd) {
  // sin_port stays 0 from the zero initialisation, so bind lets the kernel pick a free port, and
  // getsockname then reads which one it was; the caller closes fd.
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("Dovecot: no free port");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

bool PortOpen(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Decides whether a certificate name goes into subjectAltName as "IP:" or "DNS:"; IPv4 and IPv6
// forms both count as addresses.
bool IsIp(const std::string& name) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, name.c_str(), &a4) == 1 || inet_pton(AF_INET6, name.c_str(), &a6) == 1;
}

// Starts argv[0] by its full path, with no PATH search. Standard input reads /dev/null, standard
// output appends to output (created with mode 0644 if missing), and standard error is duplicated
// from it, so both streams land in one file. Returns -1 if spawning fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& output) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}
}  // namespace

// Output is discarded. Returns -1 when spawning fails or the child did not exit normally (for
// example, a signal ended it); otherwise returns its exit status.
int RunProgram(const std::vector<std::string>& Argv) {
  pid_t pid = Spawn(Argv, "/dev/null");
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Dovecot::Available() { return !FindProgram("dovecot").empty() && !FindProgram("openssl").empty(); }

Dovecot::Dovecot() : Dovecot(TOptions{}) {}

Dovecot::Dovecot(const TOptions& Options) : FOptions(Options) {
  if (!Available()) throw std::runtime_error("Dovecot: dovecot or openssl is not installed");
  if (::geteuid() == 0) {
    // Dovecot will not touch mail as root: the Maildir belongs to "mail".
    passwd* pw = ::getpwnam("mail");
    if (!pw) throw std::runtime_error("Dovecot: no user 'mail'");
    FMailUid = pw->pw_uid;
    FMailGid = pw->pw_gid;
  } else {
    FMailUid = ::geteuid();
    FMailGid = ::getegid();
  }
  // Dovecot's unprivileged processes must reach the folder.
  ::chmod(FDir.Path().c_str(), 0755);
  for (const char* sub : {"run", "state", "home"}) fs::create_directories(FDir.File(sub));
  std::string maildir = MaildirPath();
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + sub);
  for (const std::string& p :
       {FDir.File("home/") + FOptions.User, maildir, maildir + "cur", maildir + "new", maildir + "tmp"})
    (void)!::chown(p.c_str(), FMailUid, FMailGid);
  // One passwd-file entry: the user, then {PLAIN}, then the password. It is read by the passdb
  // that the configuration declares with scheme=PLAIN.
  WriteFile(FDir.File("passwd"), FOptions.User + ":{PLAIN}" + FOptions.Password + "\n");
  ::chmod(FDir.File("passwd").c_str(), 0644);
  // Order matters: the configuration names server.crt, server.key and the reserved ports, and
  // Start reads that configuration.
  MakeCertificates();
  WriteConfig();
  Start();
}

Dovecot::~Dovecot() { Stop(); }

std::string Dovecot::MaildirPath() const { return FDir.File("home/") + FOptions.User + "/Maildir/"; }

std::string Dovecot::LogText() const {
  return ReadFile(FDir.File("dovecot.log")) + ReadFile(FDir.File("output.log"));
}

void Dovecot::MakeCertificates() {
  const std::string openssl = FindProgram("openssl");
  std::string san = "subjectAltName=";
  for (size_t i = 0; i < FOptions.CertificateNames.size(); ++i) {
    const std::string& n = FOptions.CertificateNames[i];
    san += (i ? "," : "") + std::string(IsIp(n) ? "IP:" : "DNS:") + n;
  }
  WriteFile(FDir.File("ext.cnf"), san + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  // The subject CN is the first certificate name, or "server" when none is given.
  const std::string cn = FOptions.CertificateNames.empty() ? "server" : FOptions.CertificateNames[0];
  // Three openssl steps joined by &&, so a failing step stops the rest: first a self-signed CA,
  // then a server key with a signing request, then the server certificate signed by that CA with
  // the extensions from ext.cnf. Both certificates last 2 days.
  bool ok = RunProgram({openssl,
                        "req",
                        "-x509",
                        "-newkey",
                        "ec",
                        "-pkeyopt",
                        "ec_paramgen_curve:prime256v1",
                        "-nodes",
                        "-keyout",
                        FDir.File("ca.key"),
                        "-out",
                        FDir.File("ca.crt"),
                        "-days",
                        "2",
                        "-subj",
                        "/CN=Tarnwell Test CA",
                        "-addext",
                        "basicConstraints=critical,CA:TRUE",
                        "-addext",
                        "keyUsage=critical,keyCertSign,cRLSign"}) == 0 &&
            RunProgram({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", FDir.File("server.key"), "-out", FDir.File("server.csr"), "-subj",
                        "/CN=" + cn}) == 0 &&
            RunProgram({openssl, "x509", "-req", "-in", FDir.File("server.csr"), "-CA", FDir.File("ca.crt"),
                        "-CAkey", FDir.File("ca.key"), "-CAcreateserial", "-out", FDir.File("server.crt"),
                        "-days", "2", "-extfile", FDir.File("ext.cnf")}) == 0;
  if (!ok) throw std::runtime_error("Dovecot: making the test certificates failed");
}

void Dovecot::WriteConfig() {
  // Every port is reserved before any socket closes, so the kernel cannot hand out the same port
  // twice; the sockets close only after all ports are chosen.
  int fd1 = -1, fd2 = -1, fd3 = -1, fd4 = -1;
  FPlainPort = ReservePort(fd1);
  FTlsPort = ReservePort(fd2);
  if (FOptions.Imap) {
    FImapPort = ReservePort(fd3);
    FImapTlsPort = ReservePort(fd4);
    ::close(fd3);
    ::close(fd4);
  }
  ::close(fd1);
  ::close(fd2);
  const std::string d = FDir.Path();
  std::string runAs;
  if (::geteuid() != 0) {
    // Without root every service runs as the calling user.
    passwd* pw = ::getpwuid(::geteuid());
    // Falls back to "nobody" when the effective uid has no passwd entry.
    std::string me = pw ? pw->pw_name : "nobody";
    runAs = "default_login_user = " + me + "\ndefault_internal_user = " + me + "\n";
  }
  // A non-empty introspection URL switches on OAuth2: it adds its settings file, the extra
  // mechanisms and a second passdb, and restricts the file passdb to plain.
  const bool oauth2 = !FOptions.OAuth2IntrospectionUrl.empty();
  if (oauth2)
    WriteFile(FDir.File("oauth2.conf.ext"),
              "introspection_mode = post\nintrospection_url = " + FOptions.OAuth2IntrospectionUrl +
                  "\nusername_attribute = username\nactive_attribute = active\n"
                  "active_value = true\nforce_introspection = yes\n");
  // instance_name carries the process id and the plain port, so servers started side by side get
  // distinct names.
  std::string conf =
      "base_dir = " + d +
      "run\n"
      "state_dir = " +
      d +
      "state\n"
      "instance_name = tarnwell-test-" +
      std::to_string(::getpid()) + "-" + std::to_string(FPlainPort) +
      "\n"
      "protocols = pop3" +
      std::string(FOptions.Imap ? " imap" : "") +
      "\n"
      "listen = 127.0.0.1\n"
      "log_path = " +
      d + "dovecot.log\n" + runAs +
      "ssl = yes\n"
      "ssl_cert = <" +
      d +
      "server.crt\n"
      "ssl_key = <" +
      d +
      "server.key\n"
      "disable_plaintext_auth = no\n"
      "auth_mechanisms = plain" +
      (oauth2 ? " " + FOptions.OAuth2Mechanisms : std::string()) + "\n" +
      "auth_failure_delay = 0\n"
      "first_valid_uid = 1\n"
      "first_valid_gid = 1\n"
      "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
      d + "passwd\n" + std::string(oauth2 ? "  mechanisms = plain\n" : "") + "}\n" +
      (oauth2 ? "passdb {\n  driver = oauth2\n  mechanisms = " + FOptions.OAuth2Mechanisms +
                    "\n  args = " + d + "oauth2.conf.ext\n}\n"
              : std::string()) +
      "userdb {\n  driver = static\n  args = uid=" + std::to_string(FMailUid) +
      " gid=" + std::to_string(FMailGid) + " home=" + d +
      "home/%u\n}\n"
      "mail_location = maildir:~/Maildir\n"
      "pop3_uidl_format = %f\n"
      "service pop3-login {\n  chroot =\n"
      "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " +
      std::to_string(FPlainPort) +
      "\n  }\n"
      "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " +
      std::to_string(FTlsPort) + "\n    ssl = yes\n  }\n}\n" + ImapServices() +
      // No growing delay after wrong passwords from 127.0.0.1 (tests try them on purpose).
      "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
  WriteFile(FDir.File("dovecot.conf"), conf);
}

std::string Dovecot::ImapServices() const {
  // Without IMAP, only an imap-login service with no listeners is written. With IMAP, two
  // listeners are written, plus an inbox namespace whose Junk and Trash folders are created
  // automatically, plus an optional capability line.
  if (!FOptions.Imap) return "service imap-login {\n  chroot =\n}\n";
  std::string text =
      "service imap-login {\n  chroot =\n"
      "  inet_listener imap {\n    address = 127.0.0.1\n    port = " +
      std::to_string(FImapPort) +
      "\n  }\n"
      "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " +
      std::to_string(FImapTlsPort) +
      "\n    ssl = yes\n  }\n}\n"
      "namespace inbox {\n  inbox = yes\n  separator = /\n"
      "  mailbox Junk {\n    special_use = \\Junk\n    auto = create\n  }\n"
      "  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n}\n";
  if (!FOptions.ImapCapability.empty()) text += "imap_capability = " + FOptions.ImapCapability + "\n";
  return text;
}

void Dovecot::Start() {
  // -F keeps dovecot in the foreground, so FPid is the server itself and Stop signals it directly.
  // The loop below polls every 20 ms, for up to 20 seconds, until all ports accept.
  FPid = Spawn({FindProgram("dovecot"), "-c", FDir.File("dovecot.conf"), "-F"}, FDir.File("output.log"));
  if (FPid < 0) throw std::runtime_error("Dovecot: could not start");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(PortOpen(FPlainPort) && PortOpen(FTlsPort) &&
           (!FOptions.Imap || (PortOpen(FImapPort) && PortOpen(FImapTlsPort))))) {
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      // Cleared before throwing, so a later Stop does not signal a process that was already
      // reaped.
      FPid = -1;
      throw std::runtime_error("Dovecot stopped at start:\n" + LogText());
    }
    if (std::chrono::steady_clock::now() >= until) {
      Stop();
      throw std::runtime_error("Dovecot did not start listening:\n" + LogText());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Dovecot::Stop() {
  // Does nothing when no server is owned, so the destructor may call it after an earlier Stop.
  if (FPid < 0) return;
  ::kill(FPid, SIGTERM);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // Polls every 10 ms; after 10 seconds SIGKILL follows, and a blocking waitpid reaps the process.
  while (::waitpid(FPid, &status, WNOHANG) != FPid) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FPid = -1;
}

void Dovecot::Restart() {
  Stop();
  Start();
}

std::string Dovecot::AddMessage(const std::string& Text, const std::string& Uid) {
  // Without a given Uid, the name joins the time, a per-object counter and the process id, so
  // names made in one run differ even within the same second.
  const std::string uid = !Uid.empty() ? Uid
                                       : std::to_string(::time(nullptr)) + ".M" + std::to_string(++FCounter) +
                                             "P" + std::to_string(::getpid()) + ".tarnwell-test";
  // Written under tmp/ and then renamed into new/, so the server only ever sees a complete file;
  // chown hands it to the mail owner first.
  const std::string tmp = MaildirPath() + "tmp/" + uid;
  WriteFile(tmp, Text);
  (void)!::chown(tmp.c_str(), FMailUid, FMailGid);
  fs::rename(tmp, MaildirPath() + "new/" + uid);
  return uid;
}

bool Dovecot::RemoveMessage(const std::string& Uid) {
  for (const char* sub : {"new", "cur"}) {
    for (const auto& e : fs::directory_iterator(MaildirPath() + sub)) {
      std::string name = e.path().filename().string();
      // Matches either the bare name or the name followed by ":" and flags; only the first match
      // is removed, and false means none was found.
      if (name == Uid || name.rfind(Uid + ":", 0) == 0) {
        fs::remove(e.path());
        return true;
      }
    }
  }
  return false;
}

void Dovecot::ClearMessages() {
  for (const std::string& uid : MessageUids()) RemoveMessage(uid);
}

namespace {

// The file names in new/ and cur/ of the inbox, sorted, with their folder.
std::vector<std::string> InboxFileNames(const std::string& maildir) {
  std::vector<std::string> names;
  for (const char* sub : {"new/", "cur/"}) {
    std::error_code ec;
    // With the error_code overload, a missing subfolder yields no names instead of throwing.
    for (const auto& e : fs::directory_iterator(maildir + sub, ec))
      names.push_back(sub + e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A client whose QUIT or LOGOUT is not waited for may still have a session on the
// server: Dovecot then renames files to record their flags (":2," to ":2,S" for a
// message that was retrieved), and a listing or a read in between misses a message.
// The inbox is read again until the names before and after the reading agree and
// every file could be opened.
template <typename Read>
void ReadSettled(const std::string& maildir, Read read) {
  for (int attempt = 0;; ++attempt) {
    const std::vector<std::string> before = InboxFileNames(maildir);
    const bool complete = read(before);
    if (complete && InboxFileNames(maildir) == before) return;
    // At most 201 reads, 10 ms apart, before giving up.
    if (attempt == 200) throw std::runtime_error("the Maildir did not settle");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::vector<std::string> Dovecot::MessageUids() const {
  std::vector<std::string> uids;
  ReadSettled(MaildirPath(), [&uids](const std::vector<std::string>& names) {
    uids.clear();
    for (const std::string& name : names) {
      // Worked: "cur/123.M1P9.tarnwell-test:2,S" loses "cur/" and everything from the first ":",
      // leaving "123.M1P9.tarnwell-test".
      const std::string file = name.substr(name.find('/') + 1);
      uids.push_back(file.substr(0, file.find(':')));
    }
    return true;
  });
  std::sort(uids.begin(), uids.end());
  return uids;
}

std::vector<std::string> Dovecot::MessageTexts() const {
  std::vector<std::string> texts;
  const std::string maildir = MaildirPath();
  ReadSettled(maildir, [&texts, &maildir](const std::vector<std::string>& names) {
    texts.clear();
    for (const std::string& name : names) {
      std::ifstream in(maildir + name, std::ios::binary);
      // A file renamed between listing and opening fails to open; returning false makes
      // ReadSettled read the inbox again.
      if (!in) return false;
      std::ostringstream s;
      s << in.rdbuf();
      texts.push_back(s.str());
    }
    return true;
  });
  return texts;
}

std::vector<std::string> Dovecot::FolderFiles(const std::string& Folder) const {
  // An empty Folder means the inbox itself, otherwise the ".Folder/" subfolder. Unlike the inbox
  // readers, this does not wait for the names to settle.
  const std::string base = MaildirPath() + (Folder.empty() ? std::string() : "." + Folder + "/");
  std::vector<std::string> files;
  for (const char* sub : {"new", "cur"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base + sub, ec))
      files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Dovecot::ChangeUidValidity() {
  // The first line of dovecot-uidlist: "3 V<uidvalidity> N<next uid> G<guid>". A session
  // that is still ending may write the file once more: the change is made again until
  // it stays.
  const std::string list = MaildirPath() + "dovecot-uidlist";
  // Reads the file afresh on each call and returns the number after " V", also reporting its
  // position and length so it can be replaced in place.
  auto validity = [&list](std::string& text, size_t& at, size_t& length) {
    text = ReadFile(list);
    at = text.find(" V");
    if (at == std::string::npos) throw std::runtime_error("Dovecot: no UIDVALIDITY in " + list);
    at += 2;
    length = text.find(' ', at) - at;
    return std::stoul(text.substr(at, length));
  };
  std::string text;
  size_t at = 0, length = 0;
  // Worked: a stored V5 gives wanted 1005. The target is fixed once, so if the server rewrites the
  // file, the same value is written again.
  const unsigned long wanted = validity(text, at, length) + 1000;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (validity(text, at, length) != wanted) {
      text.replace(at, length, std::to_string(wanted));
      WriteFile(list, text);
      for (const auto& e : fs::directory_iterator(MaildirPath()))
        if (e.path().filename().string().rfind("dovecot.index", 0) == 0) fs::remove(e.path());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (validity(text, at, length) == wanted) return;
  }
  throw std::runtime_error("Dovecot: the UIDVALIDITY of " + list + " did not stay changed");
}

}  // namespace testsupport
