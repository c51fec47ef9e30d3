#pragma once
// TPluginNotify: a notification plug-in, told about counts and every new message.
#include "mail/Plugin.h"

class TPluginNotify : public TPlugin {
 public:
  TPluginNotify() { PluginType = 0; }

  tw_notify_fn NotifyProc = nullptr;               // export "Notify", or nullptr
  tw_message_check_fn MessageCheckProc = nullptr;  // export "MessageCheck", or nullptr
  tw_message_body_fn MessageBodyProc = nullptr;    // export "MessageBody", or nullptr

  void ClearEntryPoints() override;
};
