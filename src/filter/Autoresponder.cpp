#include "filter/Autoresponder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/IdleHook.h"
#include "base/TextUtils.h"
#include "filter/AccountMail.h"
#include "filter/ChallengeLimit.h"
#include "store/PendingChallenges.h"
#include "filter/RuleLog.h"
#include "mail/Smtp.h"
#include "model/AddressList.h"
#include "model/CurrentMessage.h"
#include "model/Language.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"

namespace {
// Replaces every occurrence of key (ignoring the case of a to z) by value.
std::string ReplaceIgnoreCase(const std::string& text, const std::string& key, const std::string& value) {
  const std::string foldedText = FoldAscii(text);
  const std::string foldedKey = FoldAscii(key);
  std::string out;
  size_t from = 0;
  for (size_t at = foldedText.find(foldedKey); at != std::string::npos;
       at = foldedText.find(foldedKey, from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + key.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

std::string SubstitutePlaceholders(const std::string& text, const std::string& name,
                                   const std::string& idText) {
  return ReplaceIgnoreCase(ReplaceIgnoreCase(text, "%name", name), "%number", idText);
}

std::string SubstitutePlaceholders(const TPopMain& main, const std::string& text, int account) {
  return SubstitutePlaceholders(text, main.Accounts.Items(account - 1).Name, main.Autorespond.IDText);
}

std::string MailDomain(const std::string& host) {
  std::string h = host;
  while (std::count(h.begin(), h.end(), '.') > 1) h.erase(0, h.find('.') + 1);
  return h;
}

std::string OwnAddress(const TAccountItem& acc) {
  if (acc.Login.find('@') != std::string::npos) return acc.Login;
  return acc.Login + "@" + MailDomain(acc.Server);
}

bool IsAutomaticMessage(const TCurrentMessage& message) {
  // The keyword of Auto-Submitted, without parameters ("auto-replied; owner=x") or comments.
  std::string autoSubmitted = message.Header("Auto-Submitted");
  autoSubmitted = FoldAscii(TrimBlanks(autoSubmitted.substr(0, autoSubmitted.find_first_of(";(")), " \t"));
  if (!autoSubmitted.empty() && autoSubmitted != "NO") return true;
  const std::string precedence = FoldAscii(TrimBlanks(message.Header("Precedence"), " \t"));
  if (precedence == "BULK" || precedence == "LIST" || precedence == "JUNK") return true;
  if (message.HasHeader("List-Id") || message.HasHeader("List-Unsubscribe")) return true;
  if (message.HasHeader("Return-Path") && TrimBlanks(message.Header("Return-Path"), " \t") == "<>")
    return true;
  const std::string& address = message.Sender.Address;
  if (address.empty()) return true;
  const std::string local = FoldAscii(address.substr(0, address.find('@')));
  return local == "MAILER-DAEMON" || local == "POSTMASTER";
}

namespace {
TOutgoingMail ChallengeMail(const TPopMain& main, int account, const std::string& recipient) {
  const TAccountItem& acc = main.Accounts.Items(account - 1);
  TOutgoingMail mail;
  mail.Recipient = recipient;
  mail.Subject = SubstitutePlaceholders(main, main.Autorespond.Subject, account);
  mail.Body = SubstitutePlaceholders(main, main.Autorespond.Message, account);
  mail.FromAddress = OwnAddress(acc);
  mail.FromName = acc.Name;
  mail.ExtraHeaders.push_back({"Auto-Submitted", "auto-replied"});
  return mail;
}
}  // namespace

bool SendChallenge(TPopMain& main, int account, const std::string& recipient) {
  if (account < 1 || account > main.Accounts.Count()) return false;
  return SendAccountMail(main, account, ChallengeMail(main, account, recipient));
}

// The challenges of one check: a thread of its own holds the one SMTP session and
// sends what is queued, in order, while the check goes on. The thread touches nothing
// but its queue, its results and the connection.
class TChallengeSender {
 public:
  struct TEntry {
    int Account = 0;          // the account the check was for, by number when queued
    std::string AccountName;  // and by name, for its pending challenges
    std::string SenderText;   // the answered mail's sender and subject, for the log
    std::string Subject;
    std::string Recipient;
  };

  explicit TChallengeSender(const TSmtpTransfer& server) : FSession(server, nullptr) {
    FThread = std::thread([this] { Run(); });
  }
  ~TChallengeSender() { Finish(); }
  TChallengeSender(const TChallengeSender&) = delete;
  TChallengeSender& operator=(const TChallengeSender&) = delete;

  // How many challenges this check queued.
  size_t Count() const { return FEntries.size(); }

  void Add(TSmtpMail mail, TEntry entry) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FQueue.push_back(std::move(mail));
      FEntries.push_back(std::move(entry));
    }
    FWake.notify_one();
  }

  // Waits for every queued mail, idle (may be nullptr) running meanwhile; the entries
  // with their results, in order.
  std::vector<std::pair<TEntry, TSmtpResult>> Finish(TIdleHook* idle = nullptr) {
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FEnding = true;
      FWake.notify_one();
      while (!FDone) {
        FDoneWake.wait_for(lock, std::chrono::milliseconds(50));
        if (FDone || !idle) continue;
        lock.unlock();
        idle->ProcessMessages();
        lock.lock();
      }
    }
    if (FThread.joinable()) FThread.join();
    std::vector<std::pair<TEntry, TSmtpResult>> out;
    for (size_t i = 0; i < FEntries.size(); ++i)
      out.emplace_back(FEntries[i], i < FResults.size() ? FResults[i] : TSmtpResult{false, "not sent"});
    return out;
  }

 private:
  void Run() {
    for (;;) {
      std::vector<TSmtpMail> batch;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [this] { return FEnding || !FQueue.empty(); });
        if (FQueue.empty()) break;
        batch.assign(std::make_move_iterator(FQueue.begin()), std::make_move_iterator(FQueue.end()));
        FQueue.clear();
      }
      // What queued while this batch was on the wire goes in the next one.
      std::vector<TSmtpResult> results = FSession.Send(batch);
      std::lock_guard<std::mutex> lock(FMutex);
      FResults.insert(FResults.end(), results.begin(), results.end());
    }
    FSession.Close();
    std::lock_guard<std::mutex> lock(FMutex);
    FDone = true;
    FDoneWake.notify_all();
  }

  TSmtpSession FSession;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDoneWake;
  std::deque<TSmtpMail> FQueue;
  std::vector<TEntry> FEntries;       // main thread only
  std::vector<TSmtpResult> FResults;  // under FMutex until the thread has ended
  bool FEnding = false;
  bool FDone = false;  // the thread has sent everything and closed the session
  std::thread FThread;
};

namespace {
// Whether the challenge to recipient may go: within the account's limit for one check and
// the first to that address today. why says what held it back.
bool ChallengeWithinLimits(TPopMain& main, const TCheckRun& run, int account, const std::string& recipient,
                           std::string& why) {
  int32_t limit = main.Account(account).ChallengeLimit;
  if (limit < 0) limit = TAccountItem{}.ChallengeLimit;
  const size_t queued = run.Challenges ? run.Challenges->Count() : 0;
  if (queued >= static_cast<size_t>(limit)) {
    why = "the limit of " + std::to_string(limit) + " challenges in one check is reached";
    return false;
  }
  return RecordChallengeToday(main, recipient, why);
}
}  // namespace

namespace {
// Composes the challenge and hands it to the run's sender (started by the first one),
// with keep first adding it to the pending challenges. True when it is queued; false
// when there is nothing to send (no outgoing server, mail to oneself) or it went at
// once, on its own, for want of a thread.
bool Enqueue(TPopMain& main, TCheckRun& run, int account, const TPendingChallenge& pending, bool keep) {
  TSmtpTransfer server;
  TSmtpMail mail;
  try {
    if (!PrepareAccountMail(main, account, ChallengeMail(main, account, pending.Recipient), server, mail))
      return false;
  } catch (...) {
    return false;  // a mail that cannot be composed is not sent, as SendChallenge would not send it
  }
  try {
    if (!run.Challenges) run.Challenges = std::make_shared<TChallengeSender>(server);
  } catch (const std::exception&) {
    // No thread to be had: this challenge goes now, on its own, as it always could.
    SendChallenge(main, account, pending.Recipient);
    return false;
  }
  // Kept until the check has finished with it: the check deletes the message while its
  // challenge may still be on the way.
  if (keep) AddPendingChallenge(main.Paths, pending);
  run.Challenges->Add(std::move(mail),
                      {account, pending.Account, pending.SenderText, pending.Subject, pending.Recipient});
  return true;
}
}  // namespace

void QueueChallenge(TPopMain& main, TCheckRun& run, int account, const std::string& recipient,
                    const TCurrentMessage& message) {
  if (account < 1 || account > main.Accounts.Count()) return;
  std::string why;
  if (!ChallengeWithinLimits(main, run, account, recipient, why)) {
    // The message is archived and deleted as any unknown sender's; the log says why it
    // went unanswered.
    try {
      LogRuleRecord(main, account, "No challenge: " + why, "", message.SenderText(), message.Subject);
    } catch (const std::exception&) {}
    return;
  }
  const TPendingChallenge pending{main.Account(account).Name, recipient, message.SenderText(),
                                  message.Subject};
  Enqueue(main, run, account, pending, true);
}

void ResumePendingChallenges(TPopMain& main, TCheckRun& run, int account) {
  if (account < 1 || account > main.Accounts.Count()) return;
  const std::string name = main.Account(account).Name;
  const std::vector<TPendingChallenge> left = PendingChallenges(main.Paths, name);
  bool queued = false;
  for (const TPendingChallenge& pending : left)
    queued = Enqueue(main, run, account, pending, false) || queued;
  // Queued, they leave the file when the run finishes with them; otherwise now.
  if (!left.empty() && !queued) DropPendingChallenges(main.Paths, name);
}

void FinishChallenges(TPopMain& main, TCheckRun& run) {
  if (!run.Challenges) return;
  const std::shared_ptr<TChallengeSender> sender = std::move(run.Challenges);
  run.Challenges.reset();
  int failed = 0;
  std::string why;
  const auto results = sender->Finish(&main.UI);
  std::set<std::string> accounts;
  for (const auto& [entry, result] : results) accounts.insert(entry.AccountName);
  for (const std::string& name : accounts) DropPendingChallenges(main.Paths, name);
  for (const auto& [entry, result] : results) {
    if (result.Sent) continue;
    ++failed;
    if (why.empty()) why = result.Error;
    if (entry.Account < 1 || entry.Account > main.Accounts.Count()) continue;
    try {
      LogRuleRecord(main, entry.Account,
                    "Challenge not sent: " + result.Error + " (to " + entry.Recipient + ")", "",
                    entry.SenderText, entry.Subject);
    } catch (const std::exception&) {
      // The rule log is a record, not part of the check: the warning below still says it.
    }
  }
  if (failed == 0) return;
  main.UI.ShowBalloon(Translate("Challenge not sent"),
                      std::to_string(failed) + " " + Translate(failed == 1 ? "challenge" : "challenges") +
                          " " + Translate("could not be sent:") + " " + why,
                      TBalloonKind::Warning, 10);
}
