// The installed program: `cmake --install` into a scratch DESTDIR gives the layout
// the launcher, the icon theme and the package need, the installed tarnwell-cli checks
// a real Dovecot with the installed languages and plug-ins, the launcher and the
// metainfo pass their validators, and the Debian package builds and passes lintian.
// The validators and the package need tools that scripts/install-deps.sh installs;
// without them those tests are skipped with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Dovecot.h"
#include "Pop3Account.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "base/IniFile.h"

namespace fs = std::filesystem;
using testsupport::RunProgram;
using testsupport::TRun;

namespace {

bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line through the shell (the test's own fixed commands only),
// its output collected in a file; the exit code.
int Shell(const std::string& command, std::string* output = nullptr) {
  testsupport::TempDir dir;
  const int status = std::system((command + " >" + dir.File("out") + " 2>&1").c_str());
  if (output) *output = testsupport::ReadFile(dir.File("out"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The install tree of the build, made once for the tests of this process.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Root = new testsupport::TempDir;
    std::string output;
    InstallCode = Shell("DESTDIR=" + Quoted(Root->Path() + "root") + " cmake --install " +
                            Quoted(testsupport::BinaryDir()) + " --prefix /usr",
                        &output);
    InstallOutput = new std::string(output);
  }
  static void TearDownTestSuite() {
    delete Root;
    delete InstallOutput;
  }
  void SetUp() override { ASSERT_EQ(InstallCode, 0) << *InstallOutput; }

  static std::string Usr(const std::string& path) { return Root->Path() + "root/usr/" + path; }
  // The one file of that name below usr/ (the library folder has the machine's name).
  static std::string Find(const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(Usr("")))
      if (entry.path().filename() == name) return entry.path().string();
    return "";
  }

  static testsupport::TempDir* Root;
  static int InstallCode;
  static std::string* InstallOutput;
};
testsupport::TempDir* Installed::Root = nullptr;
int Installed::InstallCode = -1;
std::string* Installed::InstallOutput = nullptr;

}  // namespace

TEST_F(Installed, LayoutForTheDesktopAndTheProgram) {
  for (const char* path :
       {"bin/tarnwell", "bin/tarnwell-cli", "share/tarnwell/languages/Deutsch.bwlang",
        "share/tarnwell/help/contents.html", "share/tarnwell/Tarnwell 1.0_newmail_lo.wav",
        "share/applications/org.tarnwell.Tarnwell.desktop",
        "share/metainfo/org.tarnwell.Tarnwell.metainfo.xml", "share/icons/hicolor/scalable/apps/tarnwell.svg",
        "share/icons/hicolor/16x16/apps/tarnwell.png", "share/icons/hicolor/48x48/apps/tarnwell.png",
        "share/icons/hicolor/256x256/apps/tarnwell.png", "share/man/man1/tarnwell.1.gz",
        "share/man/man1/tarnwell-cli.1.gz", "share/doc/tarnwell/copyright",
        "lib/systemd/user/tarnwell-check.service", "lib/systemd/user/tarnwell-check.timer"})
    EXPECT_TRUE(fs::is_regular_file(Usr(path))) << path;
  const std::string plugin = Find("notifylog.so");
  ASSERT_FALSE(plugin.empty());
  EXPECT_EQ(fs::path(plugin).parent_path().string().substr(0, Usr("lib").size()), Usr("lib"));
  EXPECT_EQ(fs::path(plugin).parent_path().filename(), "plugins");
  EXPECT_EQ(fs::path(plugin).parent_path().parent_path().filename(), "tarnwell");
  EXPECT_TRUE(Find("testplugin_ok.so").empty());  // test plug-ins are never shipped
}

TEST_F(Installed, InstalledCliChecksWithItsLanguagesAndPlugins) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  server.AddMessage(
      "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Hello\r\n"
      "Message-ID: <1@example.org>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0000\r\n\r\nHi\r\n");
  testsupport::TempDir data, home;
  TIniFile ini(data.File("Tarnwell 1.0.ini"));
  testsupport::WritePop3Account(ini, "Dovecot", server.PlainPort(), server.User(), server.Password());
  // German, from the installed languages folder.
  ini.WriteInteger("Languages", "Count", 1);
  ini.WriteString("Languages", "Language1", "Deutsch");
  ini.WriteInteger("Languages", "Active", 1);
  // The sample notification plug-in, from the installed library folder.
  ini.WriteInteger("Plug-ins", "Count", 1);
  ini.WriteInteger("Plug-ins", "PluginType1", 0);
  ini.WriteString("Plug-ins", "PluginName1", "Log");
  ini.WriteString("Plug-ins", "PluginDLLName1", "notifylog.so");
  ini.WriteBool("Plug-ins", "PluginEnabled1", true);
  ASSERT_TRUE(ini.UpdateFile(true));
  testsupport::WriteFile(data.File("WhiteList.dat"), "*\r\n");

  const std::string log = home.File("notify.log");
  const TRun r = RunProgram(Usr("bin/tarnwell-cli"), {"check", data.Path(), "--json"}, home.Path(), "",
                            {{"TARNWELL_NOTIFYLOG", log}});
  ASSERT_EQ(r.Code, 0) << r.Err << r.Out;
  EXPECT_NE(r.Out.find("epr\xC3\xBC"
                       "ft: "),
            std::string::npos)
      << r.Out;  // "Geprüft:" or "Schnell geprüft:"
  EXPECT_NE(r.Out.find("\"subject\":\"Hello\""), std::string::npos) << r.Out;
  EXPECT_FALSE(testsupport::ReadFile(log).empty()) << "the installed plug-in was not told of the new message";
  // Nothing was written into the installation.
  EXPECT_FALSE(fs::exists(Usr("bin/Tarnwell 1.0.ini")));
  EXPECT_FALSE(fs::exists(Usr("share/tarnwell/Accounts")));
}

TEST_F(Installed, LauncherAndMetainfoPassTheirValidators) {
  if (!Have("desktop-file-validate") || !Have("appstreamcli"))
    GTEST_SKIP()
        << "desktop-file-validate or appstreamcli is missing (scripts/install-deps.sh installs them)";
  std::string output;
  EXPECT_EQ(Shell("desktop-file-validate " + Quoted(Usr("share/applications/org.tarnwell.Tarnwell.desktop")),
                  &output),
            0)
      << output;
  EXPECT_EQ(output, "");  // not even a hint
  EXPECT_EQ(Shell("appstreamcli validate --no-net " +
                      Quoted(Usr("share/metainfo/org.tarnwell.Tarnwell.metainfo.xml")),
                  &output),
            0)
      << output;
}

// The scheduled check's units as installed: systemd reads them without a complaint (the
// service pointed at the installed program, as systemd's search path would find it).
TEST_F(Installed, SystemdUnitsOfTheScheduledCheckVerify) {
  if (!Have("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is missing";
  testsupport::TempDir units;
  std::string service = testsupport::ReadFile(Usr("lib/systemd/user/tarnwell-check.service"));
  const std::string exec = "ExecStart=tarnwell-cli check\n";
  ASSERT_NE(service.find(exec), std::string::npos) << service;
  service.replace(service.find(exec), exec.size(), "ExecStart=" + Usr("bin/tarnwell-cli") + " check\n");
  testsupport::WriteFile(units.File("tarnwell-check.service"), service);
  testsupport::WriteFile(units.File("tarnwell-check.timer"),
                         testsupport::ReadFile(Usr("lib/systemd/user/tarnwell-check.timer")));
  std::string output;
  EXPECT_EQ(Shell("systemd-analyze verify --man=no " + Quoted(units.File("tarnwell-check.timer")) + " " +
                      Quoted(units.File("tarnwell-check.service")),
                  &output),
            0)
      << output;
  EXPECT_EQ(output, "");
}

TEST(Package, DebianPackageBuildsAndLintianFindsNoError) {
  for (const char* tool : {"cpack", "dpkg-shlibdeps", "dpkg-deb", "lintian"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
  testsupport::TempDir out;
  std::string output;
  ASSERT_EQ(
      Shell("cd " + Quoted(testsupport::BinaryDir()) + " && cpack -G DEB -B " + Quoted(out.Path()), &output),
      0)
      << output;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(out.Path()))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << output;

  // The dependencies come from dpkg-shlibdeps: the Qt and mail libraries are there.
  std::string depends;
  ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(deb) + " Depends", &depends), 0);
  for (const char* lib : {"libqt6widgets6", "libgmime-3.0", "libcurl", "libc6"})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;

  std::string report;
  const int code = Shell("lintian --fail-on error --tag-display-limit 0 " + Quoted(deb), &report);
  EXPECT_EQ(code, 0) << report;
  EXPECT_EQ(report.find("\nE: "), std::string::npos) << report;
  EXPECT_NE(report.rfind("E: ", 0), 0u) << report;
}
