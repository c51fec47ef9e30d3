// Entry of the desktop program: hand the command to a running instance, or start.
#include <QEvent>
#include <QLockFile>
#include <QSessionManager>
#include <QTreeView>
#include <iostream>
#include <malloc.h>
#include <string>
#include <vector>

#include "app/InstanceRequest.h"
#include "app/ProgramHelp.h"
#include "base/CommandLine.h"
#include "base/Product.h"
#include "store/PasswordStore.h"
#include "ui/common/AppIcon.h"
#include "ui/messages/MessageListPage.h"
#include "ui/window/Application.h"
#include "ui/window/SingleInstance.h"
#include "ui/window/frmPopMain.h"

namespace {
// With TARNWELL_TRACE_SHOWN set, the first painting of the message list is traced as
// "SHOWN <rows>": the moment the window is on screen, with the rows its first list has
// then (what the start-up benchmark waits for).
class TFirstPaintTrace : public QObject {
 public:
  explicit TFirstPaintTrace(QTreeView* list) : QObject(list), FList(list) {
    list->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      const int rows = FList->model() ? FList->model()->rowCount() : 0;
      TSingleInstance::Trace("SHOWN " + QString::number(rows));
    }
    return false;
  }

 private:
  QTreeView* FList;
};
}  // namespace

int main(int argc, char** argv) {
  // Start-up reads every account's kept listing (tens of thousands of small blocks, on a
  // few threads): the heap grows in steps of 16 MiB, not of one block's worth plus
  // 128 KiB, each step a system call and a fresh mapping.
  ::mallopt(M_TOP_PAD, 16 << 20);
  std::vector<std::string> params(argv + (argc > 0 ? 1 : 0), argv + argc);
  // --help and --version answer before any window, file or running instance is touched.
  if (const auto code = AnswerInfoSwitches(params, std::cout)) return *code;
  TApplication app(argc, argv);
  app.setApplicationName(ProductTitle);
  app.setApplicationDisplayName(ProductTitle);
  app.setQuitOnLastWindowClosed(false);  // the program lives on in the tray
  app.setWindowIcon(AppIcon());
  app.setDesktopFileName("org.tarnwell.Tarnwell");  // the launcher, for the desktop's task list
  // Account passwords in the desktop's keyring; a locked one shows the keyring's own prompt.
  SetSecretStore(MakeSecretServiceStore(true));

  // Looking for a running instance and taking its place are one step under a lock, so
  // that two programs started at once do not both become the running instance.
  const QString folder = TSingleInstance::PrivateFolder();
  QLockFile lock(folder.isEmpty() ? QString() : folder + "/lock");
  if (!folder.isEmpty()) lock.tryLock(5000);
  if (!HasSwitch(params, "MULTIPLE")) {
    if (TSingleInstance::HandOver(RequestsFromCommandLine(params))) return 0;
    if (HasSwitch(params, "QUIT")) return 0;  // nothing running: nothing to quit
  }
  TSingleInstance instance;
  instance.Listen();
  if (lock.isLocked()) lock.unlock();

  TfrmPopMain window;
  QObject::connect(&instance, &TSingleInstance::RequestReceived, &window,
                   &TfrmPopMain::HandleInstanceRequest);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.EndSession(); });
  QObject::connect(&app, &TApplication::TerminationRequested, &window, &TfrmPopMain::EndSession);
  app.WatchTerminationSignals();

  if (qEnvironmentVariableIsSet("TARNWELL_TRACE_SHOWN")) new TFirstPaintTrace(window.MailPage()->lvMail);
  window.FormCreate(params);
  if (window.Quitting()) return 0;  // asked to quit while starting (e.g. at the password)
  TSingleInstance::Trace("READY");
  return app.exec();
}
