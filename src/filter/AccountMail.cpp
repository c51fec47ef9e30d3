/*
 * Builds and sends mail through an account's outgoing SMTP server. ComposeOutgoingMail turns a
 * TOutgoingMail into CR LF text with GMime. PrepareAccountMail adds the bare envelope addresses
 * and the transfer settings from AccountTransfer, and SendAccountMail hands the result to
 * SendSmtp. SendMessageAsIs sends an existing message text without rebuilding it. Whenever the
 * text holds 8-bit bytes, SevenBitForm also tries to produce a quoted-printable alternative: it
 * splits the message into lines, and AppendSevenBit walks the MIME structure recursively using the
 * header-line helpers. When no such form exists, it records why.
 */
#include "filter/AccountMail.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>

#include "base/GMimeSupport.h"
#include "mail/Smtp.h"
#include "model/AddressList.h"
#include "state/PopMain.h"
#include "store/OAuthTokens.h"

namespace {
struct TMailbox {
  std::string Name;
  std::string Address;
};

// "Name <a@b>" or "a@b" split into name and address; text that is no mailbox is
// taken as the address.
TMailbox ParseMailbox(const std::string& text) {
  // GMime must be initialised before its parser is used. When parsing finds no mailbox, the whole
  // text stays the address with an empty name.
  EnsureGMime();
  TMailbox box{"", text};
  // Only the first mailbox entry counts and groups are skipped, so "Ann <a@b>, c@d" gives name Ann
  // and address a@b.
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

// Turns every CR, LF and CR LF into CR LF, so "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n". The reserve
// allows one added byte per 40.
std::string NormaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR followed by an LF is a single line end, so the LF is skipped rather than doubled.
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
  // Passing the bytes as unsigned char keeps bytes above 127 from reaching tolower as negative
  // values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The transfer through the account's outgoing server, without the mail itself.
TSmtpTransfer AccountTransfer(const TAccountItem& acc) {
  // Security is matched regardless of case. Any value other than tls or starttls gives
  // TSmtpSecurity::None.
  const std::string security = Lower(acc.SMTPSecurity);
  TSmtpTransfer t;
  // "host:port" and "[address]:port" give the port, as for the incoming server; an IPv6
  // address goes into the server's URL in brackets.
  const TServerField server = SplitServerField(acc.SMTPServer);
  // A host that still contains ':' after the split is wrapped in brackets.
  t.Server = server.Host.find(':') != std::string::npos ? "[" + server.Host + "]" : server.Host;
  // A valid port in the server field takes precedence over SMTPPort.
  t.Port = server.PortValid ? server.Port : acc.SMTPPort;
  t.Security = security == "tls"        ? TSmtpSecurity::Tls
               : security == "starttls" ? TSmtpSecurity::StartTls
                                        : TSmtpSecurity::None;
  t.Authenticate = acc.SMTPAuth;
  // Login, password and token are filled only when the account authenticates.
  if (acc.SMTPAuth) {
    t.Login = acc.Login;
    t.Password = SmtpPasswordFor(acc);  // a GNOME Online Accounts password is asked for now
    if (IsOAuthAccount(acc)) t.OAuthToken = HeldAccessToken(acc);  // the one the check logged in with
  }
  return t;
}

// ---- the 7-bit form of a message (RFC 2045, 2046) ----

std::string TrimmedLower(const std::string& text) {
  // Only spaces and tabs are trimmed. A value made only of blanks gives "".
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return Lower(text.substr(b, text.find_last_not_of(" \t") - b + 1));
}

// Where the header field called name (case aside) starts among header lines, or npos.
size_t FieldLine(const std::vector<std::string>& header, const std::string& name) {
  // The name must be followed directly by ':', so "Subject :" is not found. Case is ignored on
  // both sides.
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string& line = header[i];
    if (line.size() > name.size() && line[name.size()] == ':' &&
        Lower(line.substr(0, name.size())) == Lower(name))
      return i;
  }
  return std::string::npos;
}

// The lines the field starting at line i takes: it and its continuation lines.
size_t FieldLength(const std::vector<std::string>& header, size_t i) {
  // A field ends at the first line that is empty or does not start with a space or tab.
  size_t n = 1;
  while (i + n < header.size() && !header[i + n].empty() &&
         (header[i + n][0] == ' ' || header[i + n][0] == '\t'))
    ++n;
  return n;
}

// The value of the first field called name, unfolded; "" when there is none.
std::string FieldValue(const std::vector<std::string>& header, const std::string& name) {
  const size_t i = FieldLine(header, name);
  if (i == std::string::npos) return "";
  // The value keeps the blank after the colon. Continuation lines are joined without line ends but
  // with their own leading whitespace, so "Subject: a" followed by " b" gives " a b".
  std::string value = header[i].substr(name.size() + 1);
  for (size_t k = 1; k < FieldLength(header, i); ++k) value += header[i + k];
  return value;
}

// The parameter called name of a Content-Type value (quotes taken off); "" if none.
std::string ContentParameter(const std::string& value, const std::string& name) {
  // Each round starts after a ';', reads name=value, then moves to the next ';' after the value. A
  // ';' inside a quoted value is passed over because the search starts at the closing quote.
  size_t pos = value.find(';');
  while (pos != std::string::npos && pos < value.size()) {
    ++pos;
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    const size_t eq = value.find('=', pos);
    // A parameter without '=' ends the search with no result.
    if (eq == std::string::npos) return "";
    const bool wanted = TrimmedLower(value.substr(pos, eq - pos)) == Lower(name);
    size_t p = eq + 1;
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) ++p;
    std::string text;
    if (p < value.size() && value[p] == '"') {
      for (++p; p < value.size() && value[p] != '"'; ++p) {
        // A backslash escapes the next character, so boundary="a\"b" yields a"b.
        if (value[p] == '\\' && p + 1 < value.size()) ++p;
        text += value[p];
      }
      pos = value.find(';', p);
    } else {
      // An unquoted value ends at a ';', a space or a tab.
      const size_t end = value.find_first_of("; \t", p);
      text = value.substr(p, end == std::string::npos ? std::string::npos : end - p);
      pos = value.find(';', p);
    }
    if (wanted) return text;
  }
  return "";
}

bool LinesHaveEightBit(std::vector<std::string>::const_iterator begin,
                       std::vector<std::string>::const_iterator end) {
  return std::any_of(begin, end, [](const std::string& line) { return HasEightBitBytes(line); });
}

// One line of text in quoted-printable, as lines of at most 76 characters (soft
// line breaks "=" between them); decoded, they give the line back byte for byte.
void AppendQuotedPrintable(const std::string& line, std::vector<std::string>& out) {
  static const char* const hex = "0123456789ABCDEF";
  std::string current;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(line[i]);
    std::string piece;
    const bool blank = ch == ' ' || ch == '\t';
    // Printable ASCII other than '=' stays literal. A space or tab also stays literal unless it
    // ends the line. Everything else becomes =XX, so byte 0xE9 gives "=E9".
    if ((ch >= 33 && ch <= 126 && ch != '=') || (blank && i + 1 < line.size()))
      piece = static_cast<char>(ch);
    else
      piece = {'=', hex[ch >> 4], hex[ch & 15]};
    // Breaking whenever the next piece would pass 75 characters keeps each soft-broken line,
    // including its "=", at 76 or fewer, and never splits an =XX triple.
    if (current.size() + piece.size() > 75) {
      out.push_back(current + "=");
      current.clear();
    }
    current += piece;
  }
  // The last line has no trailing "=", so the decoded line ends where the original did. An empty
  // input line yields one empty line.
  out.push_back(current);
}

// A delimiter is "--boundary", optionally followed by "--" (which sets *close), then only blanks.
// Any other text after the boundary makes it an ordinary line.
bool IsDelimiter(const std::string& line, const std::string& dashBoundary, bool* close) {
  if (line.compare(0, dashBoundary.size(), dashBoundary) != 0) return false;
  std::string rest = line.substr(dashBoundary.size());
  *close = rest.compare(0, 2, "--") == 0;
  if (*close) rest.erase(0, 2);
  return rest.find_first_not_of(" \t") == std::string::npos;
}

// Appends the 7-bit form of the entity in lines (a message, with message true, or a
// body part) to out; false with why set when it has none.
bool AppendSevenBit(const std::vector<std::string>& lines, bool message, int depth,
                    std::vector<std::string>& out, std::string& why) {
  // Depth counts nested multiparts and enclosed messages, which bounds the recursion.
  if (depth > 50) {
    why = "its parts are nested too deeply";
    return false;
  }
  // The header ends at the first empty line. Without one, every line is header and the body is
  // empty.
  const auto blank = std::find(lines.begin(), lines.end(), std::string());
  // An entity without 8-bit bytes is copied unchanged, whatever its encoding.
  if (!LinesHaveEightBit(lines.begin(), lines.end())) {
    out.insert(out.end(), lines.begin(), lines.end());
    return true;
  }
  const std::vector<std::string> header(lines.begin(), blank);
  // Headers are never re-encoded, so an 8-bit header makes the whole conversion fail.
  if (LinesHaveEightBit(header.begin(), header.end())) {
    why = depth == 0 ? "its header holds 8-bit characters"
                     : "the header of one of its parts holds 8-bit characters";
    return false;
  }
  const std::vector<std::string> body(blank == lines.end() ? lines.end() : blank + 1, lines.end());
  const std::string contentType = FieldValue(header, "Content-Type");
  // The media type is the Content-Type text up to the first ';', trimmed and lowercased. A missing
  // Content-Type gives "", which is handled as a single part.
  const std::string type = TrimmedLower(contentType.substr(0, contentType.find(';')));

  if (type.compare(0, 10, "multipart/") == 0) {
    const std::string boundary = ContentParameter(contentType, "boundary");
    if (boundary.empty()) {
      why = "a multipart part without a boundary holds 8-bit bytes";
      return false;
    }
    // The multipart header is copied unchanged. Only the entities between delimiters are
    // rewritten.
    out.insert(out.end(), header.begin(), header.end());
    out.emplace_back();
    const std::string dash = "--" + boundary;
    // Preamble, parts and epilogue; only the parts are encoded.
    std::vector<std::string> part;
    bool inPart = false, closed = false;
    // Lines between delimiters are converted recursively as a body part. The preamble and epilogue
    // (inPart false) are copied only when they are 7-bit.
    auto flushPart = [&] {
      if (inPart) {
        if (!AppendSevenBit(part, false, depth + 1, out, why)) return false;
      } else if (LinesHaveEightBit(part.begin(), part.end())) {
        why = "8-bit text stands outside the parts of a multipart body";
        return false;
      } else {
        out.insert(out.end(), part.begin(), part.end());
      }
      part.clear();
      return true;
    };
    for (const std::string& line : body) {
      bool close = false;
      // After the close delimiter, lines are no longer tested as delimiters, so the epilogue is
      // collected as one block and flushed at the end.
      if (!closed && IsDelimiter(line, dash, &close)) {
        if (!flushPart()) return false;
        out.push_back(line);
        inPart = !close;
        closed = close;
      } else {
        part.push_back(line);
      }
    }
    return flushPart();
  }

  if (type == "message/rfc822") {
    // An enclosed message is never encoded as a whole (RFC 2046 5.2.1): its own parts are.
    out.insert(out.end(), header.begin(), header.end());
    out.emplace_back();
    // Passing message true lets the enclosed message gain its own MIME-Version.
    return AppendSevenBit(body, true, depth + 1, out, why);
  }

  // The mechanism without a comment ("8bit (as sent)").
  std::string encoding = TrimmedLower(FieldValue(header, "Content-Transfer-Encoding"));
  encoding = encoding.substr(0, encoding.find_first_of(" \t("));
  // Only an absent, 7bit, 8bit or binary encoding can be replaced. For example, a base64 part
  // holding 8-bit bytes makes the conversion fail.
  if (!encoding.empty() && encoding != "7bit" && encoding != "8bit" && encoding != "binary") {
    why = "a part in " + encoding + " holds 8-bit bytes";
    return false;
  }
  const std::string field = "Content-Transfer-Encoding: quoted-printable";
  std::vector<std::string> newHeader = header;
  // The old field is replaced in place together with its continuation lines. A header without one
  // gets the new field appended at its end.
  const size_t at = FieldLine(newHeader, "Content-Transfer-Encoding");
  if (at != std::string::npos) {
    newHeader.erase(newHeader.begin() + at, newHeader.begin() + at + FieldLength(newHeader, at));
    newHeader.insert(newHeader.begin() + at, field);
  } else {
    newHeader.push_back(field);
  }
  // Only a message gains MIME-Version, and only when it has none.
  if (message && FieldLine(newHeader, "MIME-Version") == std::string::npos)
    newHeader.push_back("MIME-Version: 1.0");
  out.insert(out.end(), newHeader.begin(), newHeader.end());
  out.emplace_back();
  // Each body line becomes one or more encoded lines, so the original line ends remain hard
  // breaks.
  for (const std::string& line : body) AppendQuotedPrintable(line, out);
  return true;
}
}  // namespace

std::string SevenBitForm(const std::string& message, std::string* why) {
  // Text without 8-bit bytes is returned as it is, and why is left untouched.
  if (!HasEightBitBytes(message)) return message;
  // Lines at CR LF; a message that ends without a line end keeps that.
  std::vector<std::string> lines;
  size_t pos = 0;
  // The loop stops at the end of the text, so a trailing CR LF adds no empty line; endsWithLineEnd
  // puts it back when joining.
  while (pos < message.size()) {
    size_t end = message.find("\r\n", pos);
    if (end == std::string::npos) end = message.size();
    lines.push_back(message.substr(pos, end - pos));
    pos = end + 2;
  }
  const bool endsWithLineEnd = message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0;
  std::vector<std::string> out;
  std::string reason;
  // On failure the result is "" and why, when given, receives the reason.
  if (!AppendSevenBit(lines, true, 0, out, reason)) {
    if (why) *why = reason;
    return "";
  }
  std::string text;
  // Lines A and B give "A\r\nB\r\n" when the message ended with CR LF, and "A\r\nB" otherwise.
  for (size_t i = 0; i < out.size(); ++i) {
    text += out[i];
    if (i + 1 < out.size() || endsWithLineEnd) text += "\r\n";
  }
  return text;
}

std::string ComposeOutgoingMail(const TOutgoingMail& mail) {
  EnsureGMime();
  TMailbox from = ParseMailbox(mail.FromAddress);
  // A non-empty FromName replaces the name parsed from FromAddress.
  if (!mail.FromName.empty()) from.Name = mail.FromName;
  GMimeMessage* message = g_mime_message_new(TRUE);
  g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM,
                             from.Name.empty() ? nullptr : from.Name.c_str(), from.Address.c_str());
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
  // Extra headers are set after the standard ones, with "utf-8" as the charset passed to GMime.
  for (const auto& [name, value] : mail.ExtraHeaders)
    g_mime_object_set_header(GMIME_OBJECT(message), name.c_str(), value.c_str(), "utf-8");

  GMimeTextPart* body = g_mime_text_part_new_with_subtype("plain");
  // Text that is not valid UTF-8 is repaired rather than sent with a wrong charset.
  std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(mail.Body.data(), mail.Body.size()),
                                                  g_free);
  // After repair, line ends are made CR LF so the part text agrees with the DOS newline format
  // used for output.
  const std::string text = NormaliseLineEnds(valid.get());
  g_mime_text_part_set_text(body, text.c_str());
  g_mime_message_set_mime_part(message, GMIME_OBJECT(body));
  g_object_unref(body);

  // A clone of the default options is changed and then freed, so the shared defaults are left as
  // they are.
  GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  std::string out = TakeGString(g_mime_object_to_string(GMIME_OBJECT(message), options));
  g_mime_format_options_free(options);
  g_object_unref(message);
  return out;
}

bool PrepareAccountMail(TPopMain& main, int account, const TOutgoingMail& mail, TSmtpTransfer& server,
                        TSmtpMail& out) {
  if (account < 1 || account > main.Accounts.Count()) return false;
  const TAccountItem& acc = main.Account(account);
  // Both addresses are bare. Text that is not a mailbox counts as a whole.
  const std::string sender = ParseMailbox(mail.FromAddress).Address;
  const std::string recipient = ParseMailbox(mail.Recipient).Address;
  // No mail to oneself.
  if (CompareIgnoreCase(mail.Recipient, mail.FromAddress) == 0 || CompareIgnoreCase(recipient, sender) == 0)
    return false;
  // Besides mail to oneself, a missing outgoing server or recipient address returns false before
  // server and out are filled.
  if (acc.SMTPServer.empty() || recipient.empty()) return false;
  server = AccountTransfer(acc);
  out.EnvelopeSender = sender;
  out.Recipient = recipient;
  out.Data = ComposeOutgoingMail(mail);
  // GMime leaves a text that is not ASCII in 8 bits (Content-Transfer-Encoding: 8bit).
  out.SevenBitData.clear();
  // SevenBitData is cleared first so a reused out carries no old form. It stays empty when Data is
  // 7-bit, and it is also empty, with NoSevenBitWhy set, when no 7-bit form exists.
  if (HasEightBitBytes(out.Data)) out.SevenBitData = SevenBitForm(out.Data, &out.NoSevenBitWhy);
  return true;
}

bool SendAccountMail(TPopMain& main, int account, const TOutgoingMail& mail) {
  try {
    TSmtpTransfer t;
    TSmtpMail m;
    // Refusals from PrepareAccountMail and any exception, including one from SendSmtp, all end as
    // false.
    if (!PrepareAccountMail(main, account, mail, t, m)) return false;
    t.EnvelopeSender = m.EnvelopeSender;
    t.Recipient = m.Recipient;
    t.Data = std::move(m.Data);
    t.SevenBitData = std::move(m.SevenBitData);
    t.NoSevenBitWhy = std::move(m.NoSevenBitWhy);
    return SendSmtp(t, &main.UI);
  } catch (...) {
    return false;
  }
}

bool SendAccountMail(TPopMain& main, int account, const std::string& recipient, const std::string& subject,
                     const std::string& body, const std::string& fromAddress, const std::string& fromName) {
  // The last member, ExtraHeaders, is left empty.
  TOutgoingMail mail{recipient, subject, body, fromAddress, fromName, {}};
  return SendAccountMail(main, account, mail);
}

bool SendMessageAsIs(TPopMain& main, int account, const std::string& recipient,
                     const std::string& envelopeSender, const std::string& message, std::string* error) {
  // fail stores the reason when error is given and returns false, so each check below can return
  // through it.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (account < 1 || account > main.Accounts.Count()) return fail("the account is gone");
  try {
    const TAccountItem& acc = main.Account(account);
    if (acc.SMTPServer.empty()) return fail("the account has no outgoing mail server");
    TSmtpTransfer t = AccountTransfer(acc);
    // Addresses are reduced to bare form. Unlike PrepareAccountMail, this function does not check
    // for mail to oneself.
    t.EnvelopeSender = ParseMailbox(envelopeSender).Address;
    t.Recipient = ParseMailbox(recipient).Address;
    if (t.Recipient.empty()) return fail("there is no address to send it to");
    // The message text goes out unchanged. Only an 8-bit text also gets a 7-bit alternative.
    t.Data = message;
    if (HasEightBitBytes(message)) t.SevenBitData = SevenBitForm(message, &t.NoSevenBitWhy);
    std::string why;
    // SendSmtp's reason reaches error only when sending fails. Only std::exception is caught here.
    return SendSmtp(t, &main.UI, &why) || fail(why);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
