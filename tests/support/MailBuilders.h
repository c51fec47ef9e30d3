#pragma once
// Builders of the message-list, command and rule tests, without Qt: the shared recording
// user interface with the window shown, accounts, messages and junk entries.
#include <memory>
#include <string>

#include "RecordingUI.h"
#include "state/PopMain.h"

namespace testsupport {

// Captions as they are (the identity in place of the translation).
inline std::string Id(const std::string& s) { return s; }

// The shared recording interface as the message-list tests expect it: the window is
// shown and the first account's tab is selected.
class TTestUI : public TRecordingUI {
 public:
  TTestUI() {
    Visible = true;
    SelectedTab = 0;
  }
};

// Appends an account with an empty message collection and returns it.
inline TAccountItem& AddAccount(TPopMain& main, const std::string& name, bool enabled = true) {
  TAccountItem& a = main.Accounts.Add();
  a.Name = name;
  a.Enabled = enabled;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  return a;
}

struct TMsg {
  int Num;
  std::string From, Subject;
  int Size = 1;
  bool Viewed = false, New = false, Spam = false, Important = false, Protected = false, Ignored = false,
       Attachment = false, Allowed = false;
  std::string Address = "";
  std::string Date = "";
};

inline TMailItem& AddMessage(TAccountItem& a, const TMsg& m) {
  TMailItem& item = a.Mail->Add();
  item.MsgNum = m.Num;
  item.From = m.From;
  item.FromAddress = m.Address.empty() ? m.From + "@example.org" : m.Address;
  item.To = "me@example.org";
  item.Subject = m.Subject;
  item.Date = m.Date;
  item.Size = m.Size;
  item.Priority = 2;
  item.Viewed = m.Viewed;
  item.New = m.New;
  item.Spam = m.Spam;
  item.Important = m.Important;
  item.Protected = m.Protected;
  item.Ignored = m.Ignored;
  item.Attachment = m.Attachment;
  item.Allowed = m.Allowed;
  item.MsgKey = "key" + std::to_string(m.Num) + m.Subject;
  item.UID = "uid" + std::to_string(m.Num);
  return item;
}

inline void AddJunk(TAccountItem& a, const std::string& sender, const std::string& subject, int sizeKB,
                    const std::string& fileName) {
  TJunkEntry e;
  e.Sender = sender;
  e.Subject = subject;
  e.Recipients = "me@example.org";
  e.FileName = fileName;
  e.Date = 46000;
  e.SizeKB = static_cast<uint16_t>(sizeKB);
  a.JunkList.push_front(e);
}

}  // namespace testsupport
