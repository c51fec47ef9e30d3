/*
 * Builds the application state that lives for the whole run and takes it down again. The
 * constructor fills the protocol table with its two built-in rows and makes Lang the active
 * language. The destructor gives up that language only if it is still the active one. SetupFolders
 * derives every folder and file name from the run's arguments. The two setters change a run flag
 * and then have the port redraw the tray, because TrayCounts reads those flags. StateChangeName
 * turns a change kind into its name for messages.
 */
#include "state/PopMain.h"

#include "mail/ImapPlugin.h"
#include "mail/PluginPOP3.h"
#include "model/Language.h"
#include "platform/Folders.h"

TPopMain::TPopMain(TUserInterface& ui) : UI(ui) {
  // Row 0 of the protocol table is the built-in POP3, for the whole run.
  Mail.POP3 = std::make_unique<TPluginPOP3>(&UI);
  // This row holds only a raw pointer and a null owner, because the object lives in Mail.POP3.
  // Mail.POP3 must outlive every row and account that points at it.
  Mail.ProtocolList.push_back(TProtocol{"POP3", 110, Mail.POP3.get(), nullptr});
  // Row 1 the built-in IMAP; the row owns its object.
  auto imap = std::make_shared<TPluginIMAP>(&UI);
  // The shared_ptr copy stored in the row keeps the IMAP object alive after the local imap goes
  // out of scope.
  Mail.ProtocolList.push_back(TProtocol{"IMAP", 143, imap.get(), imap});
  // Settings is a member of this same object, so the pointer stays valid for as long as Lang is in
  // use.
  Lang.Settings = &Settings;  // the active language and the list of languages
  UseLanguage(&Lang);
}

TPopMain::~TPopMain() {
  // The language is reset only while it still points at this object's Lang. A language made active
  // elsewhere is left alone, and no dangling reference to Lang is left behind.
  if (&Language() == &Lang) UseLanguage(nullptr);
}

void TPopMain::SetupFolders() {
  TFolders folders = ResolveFolders(Run.Params);
  Paths.InstallFolder = folders.InstallFolder;
  Paths.PluginFolder = folders.PluginFolder;
  Paths.ProgramFolder = folders.ProgramFolder;
  Paths.DataFolder = folders.DataFolder;
  Paths.HelpFileName = HelpFileName(Paths.InstallFolder);
  // DataFolder ends with '/', so plain concatenation places every file inside it.
  Paths.IniFileName = Paths.DataFolder + IniFileBaseName;
  Paths.RulesFileName = Paths.DataFolder + RulesFileBaseName;
  Paths.RulesLogFileName = Paths.DataFolder + RulesLogFileBaseName;
  Paths.CustomizeFileName = Paths.DataFolder + CustomizeFileBaseName;
}

void TPopMain::SetAutoCheck(bool enabled) {
  Run.AutoCheckEnabled = enabled;
  UI.UpdateTrayIcon();
}

void TPopMain::SetSuspendSound(bool suspended) {
  Run.SoundSuspended = suspended;
  UI.UpdateTrayIcon();
}

TTrayCounts TPopMain::TrayCounts() const {
  // The counts come from the accounts, the AutoCheck flag and the ResetTray option, so changing
  // any of these calls for UpdateTrayIcon.
  return ComputeTrayCounts(Accounts, Run.AutoCheckEnabled, Settings.ResetTray);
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
  // Reached only for a value outside the enum. With no default case, the compiler can warn when a
  // new enumerator is added without a name here.
  return "?";
}
