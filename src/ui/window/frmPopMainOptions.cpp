// The main window's "Advanced Settings" page (the options tree and its pages), what
// follows loading and saving the options, and the system-wide hot keys.
#include <QAction>
#include <QStackedWidget>

#include "app/Actions.h"
#include "check/CheckScheduler.h"
#include "commands/HelpCommand.h"
#include "present/OptionPages.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/options/GlobalHotKeys.h"
#include "ui/options/OptionsArea.h"
#include "ui/options/OptionsFrame.h"
#include "ui/tray/TrayManager.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/window/frmPopMain.h"

void TfrmPopMain::CreateOptionsPage() {
  FHotKeys = new TGlobalHotKeys(this);
  TGlobalHotKeys* hotKeys = FHotKeys;
  TframeOptions::HotKeysAvailable = [hotKeys] { return hotKeys->Available(); };
  connect(FHotKeys, &TGlobalHotKeys::Activated, this, [this](int id) {
    const int32_t actions[] = {FMain.Settings.HotKeyAction1, FMain.Settings.HotKeyAction2,
                               FMain.Settings.HotKeyAction3, FMain.Settings.HotKeyAction4};
    if (id >= 1 && id <= 4) ExecuteAction(FMain, actions[id - 1]);
  });
  FOptionsArea = new TOptionsArea(FMain, FAutorespondFrame);
  FOptionsArea->RulesPanel = [this] { return RulesEditorPanel(); };
  FOptionsArea->ReturnRulesPanel = [this] { ReturnRulesEditorPanel(); };
  connect(FOptionsArea, &TOptionsArea::HelpRequested, this, [this](int entry, bool) {
    std::string topic = "options.html";
    if (entry >= 0) topic += std::string("#") + OptionTreeEntry(entry).Help;
    HelpCommand(FMain, topic);
  });
  SetPage(pgSettings, FOptionsArea);
}

void TfrmPopMain::ApplyOptionsLanguage() {
  if (FOptionsArea) FOptionsArea->Retranslate();
}

void TfrmPopMain::ReleaseOptionsPage() {
  if (FOptionsArea) FOptionsArea->SelectEntry(-1);
}

void TfrmPopMain::RegisterHotKeys() {
  const TSettings& s = FMain.Settings;
  const int32_t values[4] = {s.HotKey1, s.HotKey2, s.HotKey3, s.HotKey4};
  const QList<int> refused = FHotKeys->Register(values);
  if (FOptionsArea) FOptionsArea->SetRefusedHotKeys(FHotKeys->Available() ? refused : QList<int>());
}

void TfrmPopMain::ApplyOptions(bool saved) {
  FTrayManager->ApplySettings();
  if (FAccountsPage) FAccountsPage->ApplyOptions();  // the interval shows with TimerAccount
  // The mail-client shortcut shows the icon of the program it starts.
  actStartProgram->setIcon(ProgramIcon(FMain.Settings.Program));
  // Timers follow Interval and TimerAccount (at start-up the start-up check sets them).
  if (FStarted) SetupAccountTimers(FMain);
  RegisterHotKeys();
  if (saved) {
    ApplyLanguage();
    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != FMain.Settings.OnTop) {
      const bool visible = isVisible();
      ApplyStayOnTop();
      if (visible) show();  // changing the flag hides a window
    }
  }
  if (FOptionsArea) FOptionsArea->OptionsApplied();
  if (FStarted) UpdateTrayIcon();
}
