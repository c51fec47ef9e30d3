/*
 * Resets the notification entry points, and the base ones, to nullptr.
 */
#include "mail/PluginNotify.h"

void TPluginNotify::ClearEntryPoints() {
  TPlugin::ClearEntryPoints();
  NotifyProc = nullptr;
  MessageCheckProc = nullptr;
  MessageBodyProc = nullptr;
}
