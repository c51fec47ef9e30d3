#include "state/PopMain.h"

#include "mail/ImapPlugin.h"
#include "mail/PluginPOP3.h"
#include "model/Language.h"
#include "platform/Folders.h"

TPopMain::TPopMain(TUserInterface& ui) : UI(ui) {
  // Row 0 of the protocol table is the built-in POP3, for the whole run.
  POP3 = std::make_unique<TPluginPOP3>(&UI);
  ProtocolList.push_back(TProtocol{"POP3", 110, POP3.get(), nullptr});
  // Row 1 the built-in IMAP; the row owns its object.
  auto imap = std::make_shared<TPluginIMAP>(&UI);
  ProtocolList.push_back(TProtocol{"IMAP", 143, imap.get(), imap});
  Lang.Settings = &Settings;  // the active language and the list of languages
  UseLanguage(&Lang);
}

TPopMain::~TPopMain() {
  if (&Language() == &Lang) UseLanguage(nullptr);
}

void TPopMain::SetupFolders() {
  TFolders folders = ResolveFolders(Params);
  FInstallFolder = folders.InstallFolder;
  FPluginFolder = folders.PluginFolder;
  FProgramFolder = folders.ProgramFolder;
  FDataFolder = folders.DataFolder;
  FHelpFileName = HelpFileName(FInstallFolder);
  FIniFileName = FDataFolder + IniFileBaseName;
  FRulesFileName = FDataFolder + RulesFileBaseName;
  FRulesLogFileName = FDataFolder + RulesLogFileBaseName;
  FCustomizeFileName = FDataFolder + CustomizeFileBaseName;
}

void TPopMain::SetAutoCheck(bool enabled) {
  AutoCheckEnabled = enabled;
  UI.UpdateTrayIcon();
}

void TPopMain::SetSuspendSound(bool suspended) {
  SoundSuspended = suspended;
  UI.UpdateTrayIcon();
}

TTrayCounts TPopMain::TrayCounts() const {
  return ComputeTrayCounts(Accounts, NumAccounts, AutoCheckEnabled, Settings.ResetTray);
}

const char* StateChangeName(TStateChange what) {
  switch (what) {
    case TStateChange::OptionsLoaded: return "OptionsLoaded";
    case TStateChange::OptionsSaved: return "OptionsSaved";
    case TStateChange::Accounts: return "Accounts";
    case TStateChange::RulesSaved: return "RulesSaved";
    case TStateChange::RulesUnsaved: return "RulesUnsaved";
    case TStateChange::Lists: return "Lists";
    case TStateChange::Protocols: return "Protocols";
  }
  return "?";
}
