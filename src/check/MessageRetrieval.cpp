#include "check/MessageRetrieval.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "base/CheckClock.h"
#include "base/TextUtils.h"
#include "check/AccountStatus.h"
#include "check/DeletionGate.h"
#include "check/ServerIds.h"
#include "filter/FilterEngine.h"
#include "mail/ConnectionError.h"
#include "mail/MessageBatch.h"
#include "model/Language.h"
#include "model/MsgKey.h"
#include "model/Settings.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace {

// The first count bytes of text, cut back to a whole UTF-8 character.
std::string Utf8Prefix(const std::string& text, size_t count) {
  if (text.size() <= count) return text;
  size_t cut = count;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

bool InViewedIds(const TAccountItem& a, const std::string& key) {
  if (!a.ViewedIds) return false;
  return std::any_of(a.ViewedIds->begin(), a.ViewedIds->end(),
                     [&](const std::string& v) { return SameText(v, key); });
}

// The key with ASCII letters in upper case, as SameText compares them.
std::string FoldedKey(const std::string& key) {
  std::string folded = key;
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

}  // namespace

TViewedKeys::TViewedKeys(const TAccountItem& account) {
  if (!account.ViewedIds) return;
  FKeys.reserve(account.ViewedIds->size());
  for (const std::string& v : *account.ViewedIds) FKeys.insert(FoldedKey(v));
}

bool TViewedKeys::Contains(const std::string& key) const { return FKeys.count(FoldedKey(key)) != 0; }

bool ProcessNewMessage(TPopMain& main, TCheckRun& run, int accountNum, int msgNum,
                       const TViewedKeys* viewed) {
  TCurrentMessage& cur = run.CurrentMessage;
  cur.Clear();
  TAccountItem& a = main.Account(accountNum);
  if (run.Aborted) {
    a.Status = Translate("User Aborted.") + " -- " + main.NowText();
    a.Error = true;
    return false;
  }
  TPluginProtocol& proto = *a.ProtocolObj;
  const TSettings& s = main.Settings;

  const int32_t listedSize = proto.RetrieveMsgSize(msgNum);
  const int32_t sizeKB = SizeInKB(listedSize);
  run.ListedSize = listedSize;
  const TRetrieval how = ChooseRetrieval(s, sizeKB);
  bool ok = false;
  std::string text;
  if (run.Stream) {
    // The message was requested ahead, with the same choice, by the check's stream.
    TFetchResult fetched = run.Stream->Next();
    if (fetched.MsgNum != msgNum)
      throw EConnectionError("Messages arrived out of order.", TConnectionErrorKind::Protocol);
    ok = fetched.Ok;
    text = std::move(fetched.Text);
  } else {
    TPluginText raw(proto);
    switch (how.Kind) {
      case TRetrieveKind::Header: ok = proto.RetrieveHeader(msgNum, raw.Out()); break;
      case TRetrieveKind::Top: ok = proto.RetrieveTop(msgNum, how.Lines, raw.Out()); break;
      case TRetrieveKind::Raw: ok = proto.RetrieveRaw(msgNum, raw.Out()); break;
    }
    text = raw.Take();
  }
  if (!ok && !s.IgnoreRetrieveErrors) {
    ReportAccountError(main, accountNum, "Retrieve Error:", false, Translate("Unable to Retrieve Message"));
    return false;
  }

  // A message that could not be read is listed, but never judged by the filter: with
  // no sender to see it would count as mail without a sender and be deleted unread.
  bool readable = ok;
  cur.LoadText(text, s.GetBody && text.find("\r\n\r\n") != std::string::npos);
  try {
    cur.ParseHeader();
  } catch (const std::exception& e) {
    if (!s.IgnoreRetrieveErrors) {
      ReportAccountError(main, accountNum, "Retrieve Error:", false, e.what());
      return false;
    }
    cur.Sender.Name = cur.Header("From");
    cur.Subject = cur.Header("Subject");
    readable = false;
  }

  const std::string key = MakeMsgKey(cur.Date, cur.MsgId);
  if (!a.Mail) a.Mail = std::make_shared<TMailItems>();
  TMailItem& item = a.Mail->Add();
  item.MsgNum = msgNum;
  item.From = cur.Sender.Name.empty() ? cur.Sender.Address : cur.Sender.Name;
  item.FromAddress = cur.Sender.Address;
  item.ReplyTo = cur.ReplyTo.empty() ? std::string() : cur.ReplyTo.front().Address;
  item.To = JoinAddresses(cur.Recipients);
  item.Subject = cur.Subject;
  item.Date = std::trunc(cur.Date) != 0 ? OleDateTimeText(cur.Date) : Utf8Prefix(cur.Header("Date"), 16);
  item.Size = sizeKB;
  item.Priority = static_cast<uint8_t>(cur.Priority >= 0 && cur.Priority <= 4 ? cur.Priority : 2);
  item.Attachment = ContainsIgnoreCase(cur.ContentType, "multipart/mixed") ||
                    ContainsIgnoreCase(cur.ContentType, "multipart/related");
  item.MsgKey = key;
  if (s.SafeDelete) item.UID = GetMessageUID(main, accountNum, msgNum);
  item.Viewed = viewed ? viewed->Contains(key) : InViewedIds(a, key);
  item.New = !item.Viewed && a.PreviousKeys.count(key) == 0;
  // The id when SafeDelete asked for it already, or when a killed check's journal
  // must be matched (the archive step asks for it otherwise).
  run.CurrentUid = item.UID.rfind("Error", 0) == 0 ? std::string() : item.UID;
  if (run.CurrentUid.empty() && !run.Journaled.empty()) run.CurrentUid = ServerUid(main, accountNum, msgNum);
  const std::string uid = run.CurrentUid;

  // A message this check deleted and finds again was filtered already: it is reported
  // as still on the server, not archived, answered and queued a second time. So is one
  // that a killed check archived: it goes with the copy it has.
  const bool filtered = run.Rechecking && (uid.empty() ? !key.empty() && run.DeletedKeys.count(key) != 0
                                                       : run.DeletedUids.count(uid) != 0);
  const bool journaled = !run.Rechecking && TakeJournaledMessage(run, msgNum, uid);
  if (readable && !filtered && !journaled) FilterMessage(main, run, accountNum, msgNum);
  run.CurrentUid.clear();

  // The filter may have run window events; look the item up again.
  const TMailItem* done = main.Account(accountNum).Mail->FindByNumber(msgNum);
  if (done) {
    NotifyPluginsMessage(main, done->From, done->To, done->Subject, cur.Date, done->Viewed, done->New,
                         done->Important, done->Spam);
  }
  NotifyPluginsBody(main, cur.HeaderText(), cur.BodyText());
  return true;
}
