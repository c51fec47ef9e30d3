#include "filter/Autoresponder.h"

#include <algorithm>

#include "base/TextUtils.h"
#include "state/PopMain.h"
#include "model/CurrentMessage.h"
#include "filter/AccountMail.h"
#include "model/AddressList.h"

namespace {
// Replaces every occurrence of key (ignoring the case of a to z) by value.
std::string ReplaceIgnoreCase(const std::string& text, const std::string& key, const std::string& value) {
  const std::string foldedText = FoldAscii(text);
  const std::string foldedKey = FoldAscii(key);
  std::string out;
  size_t from = 0;
  for (size_t at = foldedText.find(foldedKey); at != std::string::npos; at = foldedText.find(foldedKey, from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + key.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

std::string SubstitutePlaceholders(const std::string& text, const std::string& name, const std::string& idText) {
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
  if (message.HasHeader("Return-Path") && TrimBlanks(message.Header("Return-Path"), " \t") == "<>") return true;
  const std::string& address = message.Sender.Address;
  if (address.empty()) return true;
  const std::string local = FoldAscii(address.substr(0, address.find('@')));
  return local == "MAILER-DAEMON" || local == "POSTMASTER";
}

bool SendChallenge(TPopMain& main, int account, const std::string& recipient) {
  const TAccountItem& acc = main.Account(account);
  TOutgoingMail mail;
  mail.Recipient = recipient;
  mail.Subject = SubstitutePlaceholders(main, main.Autorespond.Subject, account);
  mail.Body = SubstitutePlaceholders(main, main.Autorespond.Message, account);
  mail.FromAddress = OwnAddress(acc);
  mail.FromName = acc.Name;
  mail.ExtraHeaders.push_back({"Auto-Submitted", "auto-replied"});
  return SendAccountMail(main, account, mail);
}
