#include "filter/AccountMail.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>

#include "state/PopMain.h"
#include "base/GMimeSupport.h"
#include "mail/Smtp.h"
#include "model/AddressList.h"

namespace {
struct TMailbox {
  std::string Name;
  std::string Address;
};

// "Name <a@b>" or "a@b" split into name and address; text that is no mailbox is
// taken as the address.
TMailbox ParseMailbox(const std::string& text) {
  EnsureGMime();
  TMailbox box{"", text};
  if (InternetAddressList* list = internet_address_list_parse(nullptr, text.c_str())) {
    for (int i = 0; i < internet_address_list_length(list); ++i) {
      InternetAddress* a = internet_address_list_get_address(list, i);
      if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
        const char* name = internet_address_get_name(a);
        box.Address = addr ? addr : "";
        box.Name = name ? name : "";
        break;
      }
    }
    g_object_unref(list);
  }
  return box;
}

std::string NormaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

std::string ComposeOutgoingMail(const TOutgoingMail& mail) {
  EnsureGMime();
  TMailbox from = ParseMailbox(mail.FromAddress);
  if (!mail.FromName.empty()) from.Name = mail.FromName;
  GMimeMessage* message = g_mime_message_new(TRUE);
  g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, from.Name.empty() ? nullptr : from.Name.c_str(),
                             from.Address.c_str());
  const TMailbox to = ParseMailbox(mail.Recipient);
  g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, to.Name.empty() ? nullptr : to.Name.c_str(),
                             to.Address.c_str());
  g_mime_message_set_subject(message, mail.Subject.c_str(), "utf-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message, now);
  g_date_time_unref(now);
  const std::string domain = from.Address.find('@') != std::string::npos
                                 ? from.Address.substr(from.Address.find('@') + 1)
                                 : std::string("localhost");
  char* id = g_mime_utils_generate_message_id(domain.c_str());
  g_mime_message_set_message_id(message, id);
  g_free(id);
  for (const auto& [name, value] : mail.ExtraHeaders)
    g_mime_object_set_header(GMIME_OBJECT(message), name.c_str(), value.c_str(), "utf-8");

  GMimeTextPart* body = g_mime_text_part_new_with_subtype("plain");
  // Text that is not valid UTF-8 is repaired rather than sent with a wrong charset.
  std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(mail.Body.data(), mail.Body.size()), g_free);
  const std::string text = NormaliseLineEnds(valid.get());
  g_mime_text_part_set_text(body, text.c_str());
  g_mime_message_set_mime_part(message, GMIME_OBJECT(body));
  g_object_unref(body);

  GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  std::string out = TakeGString(g_mime_object_to_string(GMIME_OBJECT(message), options));
  g_mime_format_options_free(options);
  g_object_unref(message);
  return out;
}

bool SendAccountMail(TPopMain& main, int account, const TOutgoingMail& mail) {
  if (account < 1 || account > main.Accounts.Count()) return false;
  const TAccountItem& acc = main.Account(account);
  const std::string sender = ParseMailbox(mail.FromAddress).Address;
  const std::string recipient = ParseMailbox(mail.Recipient).Address;
  // No mail to oneself.
  if (CompareIgnoreCase(mail.Recipient, mail.FromAddress) == 0 || CompareIgnoreCase(recipient, sender) == 0)
    return false;
  if (acc.SMTPServer.empty() || recipient.empty()) return false;

  try {
    const std::string security = Lower(acc.SMTPSecurity);
    TSmtpTransfer t;
    t.Server = acc.SMTPServer;
    t.Port = acc.SMTPPort;
    t.Security = security == "tls"        ? TSmtpSecurity::Tls
                 : security == "starttls" ? TSmtpSecurity::StartTls
                                          : TSmtpSecurity::None;
    t.Authenticate = acc.SMTPAuth;
    if (acc.SMTPAuth) {
      t.Login = acc.Login;
      t.Password = acc.Password;
    }
    t.EnvelopeSender = sender;
    t.Recipient = recipient;
    t.Data = ComposeOutgoingMail(mail);
    return SendSmtp(t, &main.UI);
  } catch (...) {
    return false;
  }
}

bool SendAccountMail(TPopMain& main, int account, const std::string& recipient, const std::string& subject,
                     const std::string& body, const std::string& fromAddress, const std::string& fromName) {
  TOutgoingMail mail{recipient, subject, body, fromAddress, fromName, {}};
  return SendAccountMail(main, account, mail);
}
