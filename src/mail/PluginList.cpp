/*
 * Rebuilds the protocol list with one POP3 entry, port 110, creating the plug-in only once.
 */
#include "app/PopMain.h"
#include "mail/PluginPOP3.h"
#include "mail/Plugins.h"

void CreateProtocolList(TPopMain& Main) {
  if (!Main.POP3) Main.POP3 = std::make_unique<TPluginPOP3>(&Main.UI);
  Main.ProtocolList.clear();
  Main.ProtocolList.push_back(TProtocol{"POP3", 110, Main.POP3.get()});
}
