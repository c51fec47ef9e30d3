/*
 * Passes check events to each enabled notification plug-in whose PluginType is 0, in PluginList
 * order: the totals, one message's summary, and its header and body text. Each call skips a
 * plug-in whose procedure for that event is null, hands over char pointers to local copies of the
 * strings, and turns each bool into a tw_bool of 1 or 0.
 */
#include "mail/PluginNotify.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace {
// Every enabled notification plug-in, in PluginList order.
template <typename F>
void ForEachNotify(TPopMain& Main, F call) {
  for (size_t i = 0; i < Main.Mail.PluginList.size(); ++i) {
    // The cast gives null for list entries that are not notification plug-ins, so those are passed
    // over.
    auto* n = dynamic_cast<TPluginNotify*>(Main.Mail.PluginList[i].get());
    if (n && n->PluginEnabled && n->PluginType == 0) call(*n);
  }
}

tw_bool B(bool value) { return value ? 1 : 0; }
}  // namespace

void NotifyPluginsCounts(TPopMain& Main, int32_t Total, int32_t Unviewed, int32_t New, bool ResetTray) {
  ForEachNotify(Main, [&](TPluginNotify& n) {
    if (n.NotifyProc) n.NotifyProc(Total, Unviewed, New, B(ResetTray));
  });
}

void NotifyPluginsMessage(TPopMain& Main, const std::string& From, const std::string& To,
                          const std::string& Subject, double Date, bool Viewed, bool New, bool Important,
                          bool Spam) {
  ForEachNotify(Main, [&](TPluginNotify& n) {
    if (!n.MessageCheckProc) return;
    // Temporary copies: the plug-in may not keep or change our strings.
    std::string from = From, to = To, subject = Subject;
    n.MessageCheckProc(from.c_str(), to.c_str(), subject.c_str(), Date, B(Viewed), B(New), B(Important),
                       B(Spam));
  });
}

void NotifyPluginsBody(TPopMain& Main, const std::string& Header, const std::string& Body) {
  ForEachNotify(Main, [&](TPluginNotify& n) {
    if (!n.MessageBodyProc) return;
    std::string header = Header, body = Body;
    n.MessageBodyProc(header.c_str(), body.c_str());
  });
}
