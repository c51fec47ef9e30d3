// The preview window as a person meets it from the main window: a window of its own on
// the accessibility bus, a title that names what it shows, and Reply on a desktop without
// a mail program saying what is missing instead of doing nothing.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>
#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/messages/frmPreview.h"
#include "ui/window/frmPopMain.h"

using uitest::WhenShown;

namespace {

// Sets an environment variable for the life of the object.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old, FHad = true;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

class PreviewInTheWindow : public ::testing::Test {
 protected:
  PreviewInTheWindow() {
    uitest::App();
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=localhost\n");
  }
  testsupport::TempDir FData;
};

}  // namespace

TEST_F(PreviewInTheWindow, IsAWindowOnTheAccessibilityBusTitledWithoutTheProductName) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  auto* preview = new TfrmPreview(window.Main(), &window);
  preview->show();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(preview);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Window);
  EXPECT_EQ(face->text(QAccessible::Name), "Preview Message");
  EXPECT_FALSE(preview->windowTitle().contains("Tarnwell")) << preview->windowTitle().toStdString();
  preview->close();
}

TEST_F(PreviewInTheWindow, ReplyWithoutAMailProgramSaysWhyAndHowToSetOne) {
  // A desktop whose data folders hold no program for "mailto:" links.
  testsupport::TempDir desktop;
  std::filesystem::create_directories(desktop.File("applications"));
  testsupport::WriteFile(
      desktop.File("applications/viewer.desktop"),
      "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %u\nMimeType=image/png;\n");
  TScopedEnv home("XDG_DATA_HOME", desktop.Path());
  TScopedEnv dirs("XDG_DATA_DIRS", desktop.Path());

  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  auto* preview = new TfrmPreview(window.Main(), &window);
  preview->show();
  QString said;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    said = box->text();
    box->accept();
  });
  preview->actReply->trigger();
  EXPECT_TRUE(said.contains("No mail program")) << said.toStdString();
  EXPECT_TRUE(said.contains("Default Applications")) << said.toStdString();
  preview->close();
}
