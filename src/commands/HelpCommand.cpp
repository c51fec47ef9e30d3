/*
 * Opens a help topic through OpenHelpPage and reports only the not-installed case to the user; a
 * browser failure silently returns false.
 */
#include "commands/HelpCommand.h"

#include "platform/Desktop.h"
#include "state/PopMain.h"

bool HelpCommand(TPopMain& main, const std::string& topic) {
  switch (OpenHelpPage(main.Paths.HelpFileName, topic)) {
    case THelpResult::Opened: return true;
    case THelpResult::NotInstalled:
      main.UI.ShowMessageDlg("HTML Help not installed.", TMsgDlgType::Error, mbOK);
      return false;
    case THelpResult::BrowserFailed: break;
  }
  return false;
}
