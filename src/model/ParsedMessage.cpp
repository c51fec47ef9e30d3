/*
 * Turns a message text into a TParsedMessage with GMime. ParseMessage resets the result, parses
 * with loose compliance and two fallback charsets, copies the header fields, and hands the body to
 * TWalker. TWalker walks the MIME tree depth first: it appends every leaf part to Parts as it
 * meets it and returns readable text upward, joining the texts of a multipart and picking one text
 * of a multipart/alternative. Its progress callback can stop the walk after any part, leaving what
 * was read so far. ComposeBodyText, PartDisplayName and AttachmentIcon derive the Body tab text,
 * the part names and the icon numbers from the result.
 */
#include "model/ParsedMessage.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>

#include "base/GMimeSupport.h"
#include "model/HtmlText.h"
#include "model/Language.h"

namespace {

std::string Lower(std::string text) {
  // Each byte goes through unsigned char before std::tolower, because a negative char value is
  // undefined for it.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Text in valid UTF-8: bytes that are not are read as Windows-1252 (the usual
// charset of 8-bit mail that names none), and what still fails is replaced.
std::string ValidUtf8(const std::string& text) {
  // Text that is already valid UTF-8 is returned unchanged.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gsize written = 0;
  gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "WINDOWS-1252",
                               nullptr, &written, nullptr);
  // When the Windows-1252 conversion fails, for example on a byte that charset leaves undefined,
  // ISO-8859-1 is tried, which gives every byte a character.
  if (!converted)
    converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1", nullptr,
                          &written, nullptr);
  if (converted) {
    std::string result(converted, written);
    g_free(converted);
    return result;
  }
  // Last resort: g_utf8_make_valid replaces each invalid sequence with U+FFFD.
  return TakeGString(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

std::string StreamBytes(GMimeStream* stream) {
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  // A memory stream without a byte array gives an empty string.
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

// The decoded content of a base64 part. GMime's streaming decoder drops a last
// group of fewer than four characters (a sender that left out the padding); the
// text is padded and decoded in one piece instead, so nothing at the end is lost.
std::string DecodeBase64(GMimeDataWrapper* content) {
  GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
  if (!encoded) return {};
  // The wrapper's stream is rewound before the copy so the whole encoded text is read, and rewound
  // again afterwards so later reads of the part also start at its beginning.
  g_mime_stream_reset(encoded);
  GMimeStream* copy = g_mime_stream_mem_new();
  g_mime_stream_write_to_stream(encoded, copy);
  g_mime_stream_reset(encoded);
  const std::string text = StreamBytes(copy);
  g_object_unref(copy);
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    // The first '=' is padding and ends the data; line breaks, blanks and any other byte outside
    // the base64 alphabet are dropped.
    if (c == '=') break;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') clean += c;
  }
  // Worked example: "QUJDRA" is six characters, so two '=' are added and "QUJDRA==" decodes to
  // "ABCD". A remainder of one would carry only six bits, so it is dropped first and three
  // characters are never padded.
  if (clean.size() % 4 == 1) clean.pop_back();  // a single character holds no whole byte
  while (clean.size() % 4 != 0) clean += '=';
  gsize length = 0;
  guchar* bytes = g_base64_decode(clean.c_str(), &length);
  std::string result(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return result;
}

std::string AddressListText(InternetAddressList* list) {
  // A missing or empty list gives an empty string; otherwise the list is written in decoded
  // display form (encode FALSE).
  if (!list || internet_address_list_length(list) == 0) return {};
  return ValidUtf8(TakeGString(internet_address_list_to_string(list, nullptr, FALSE)));
}

std::string FirstAddress(InternetAddressList* list) {
  if (!list) return {};
  // Groups are skipped, and so is a mailbox with an empty address; the first mailbox that has an
  // address wins.
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      if (addr && *addr) return addr;
    }
  }
  return {};
}

// A parameter value as MIME writes it: bare when it is a token, else in quotes with
// quotes and backslashes escaped. Control characters become blanks, so the text stays
// on one line.
std::string ParameterValueText(const std::string& value) {
  // The MIME tspecials: a value holding any of them cannot be written bare.
  static const std::string kSpecials = "()<>@,;:\\\"/[]?=";
  bool token = !value.empty();
  std::string quoted = "\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool control = u < 0x20 || u == 0x7f;
    // A value is a token only if it is non-empty and every byte is printable ASCII other than a
    // blank or a special. For example, report.pdf stays bare, while my file.pdf becomes "my
    // file.pdf" in quotes.
    token = token && !control && u != ' ' && u < 0x80 && kSpecials.find(c) == std::string::npos;
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += control ? ' ' : c;
  }
  return token ? value : quoted + '"';
}

// The content type of a part as one line, "type/subtype; name=value; ...", with the
// parameters' values decoded. It is composed here rather than by
// g_mime_content_type_encode: that folds long values into numbered sections and never
// ends when a parameter's name leaves no room for a section on a line (a 70-character
// name with an 8-bit value makes it allocate without bound), and its folded text would
// not be one line anyway.
std::string ContentTypeLine(GMimeContentType* type) {
  std::string text = TakeGString(g_mime_content_type_get_mime_type(type));
  GMimeParamList* params = g_mime_content_type_get_parameters(type);
  const int count = params ? g_mime_param_list_length(params) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeParam* param = g_mime_param_list_get_parameter_at(params, i);
    const char* name = param ? g_mime_param_get_name(param) : nullptr;
    // A parameter without a name is left out.
    if (!name || !*name) continue;
    const char* value = g_mime_param_get_value(param);
    text += std::string("; ") + name + "=" + ParameterValueText(value ? value : "");
  }
  // Decoded parameter values may hold 8-bit text in the sender's charset, so the whole line is
  // made valid UTF-8.
  return ValidUtf8(text);
}

// The text of a part found while walking, and whether it came from HTML.
struct TFoundText {
  std::string Text;
  // True when at least one text that went into Text came from a text part that is not HTML.
  bool FromPlain = false;
};

class TWalker {
 public:
  // FProgress is kept by reference, so the callback passed in must outlive the walker.
  TWalker(TParsedMessage& message, const TParseProgress& progress) : FMessage(message), FProgress(progress) {}

  TFoundText Walk(GMimeObject* object) {
    TFoundText found;
    // Once a progress call has stopped the parse, every further Walk returns at once with nothing.
    if (FMessage.Stopped) return found;
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      GMimeContentType* type = g_mime_object_get_content_type(object);
      const bool alternative = type && g_mime_content_type_is_type(type, "multipart", "alternative");
      const int count = g_mime_multipart_get_count(multipart);
      std::vector<TFoundText> texts;
      // Every child is walked, even of an alternative, so each alternative's part still lands in
      // Parts.
      for (int i = 0; i < count && !FMessage.Stopped; ++i)
        texts.push_back(Walk(g_mime_multipart_get_part(multipart, i)));
      if (alternative) {
        // The plain-text alternative when there is one, else the last readable one.
        for (const TFoundText& t : texts)
          if (t.FromPlain && !t.Text.empty()) return t;
        // Example: a plain alternative that is empty and an HTML one with text: the first loop
        // finds nothing usable, and this one returns the HTML's converted text.
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
          if (!it->Text.empty()) return *it;
        return found;
      }
      for (const TFoundText& t : texts) {
        if (t.Text.empty()) continue;
        // One blank line separates joined texts: "Hi\n" followed by "Bye" gives "Hi\n\nBye", and
        // so does "Hi" followed by "Bye".
        if (!found.Text.empty()) found.Text += found.Text.back() == '\n' ? "\n" : "\n\n";
        found.Text += t.Text;
        found.FromPlain = found.FromPlain || t.FromPlain;
      }
      return found;
    }
    TMessagePart part;
    if (GMimeContentType* type = g_mime_object_get_content_type(object)) {
      part.MediaType = Lower(TakeGString(g_mime_content_type_get_mime_type(type)));
      part.ContentType = ContentTypeLine(type);
    }
    // An attached message is always an attachment. Its Data is the inner message written out
    // again, and it adds no text to the body.
    if (GMIME_IS_MESSAGE_PART(object)) {
      part.Attachment = true;
      const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
      // The Content-Disposition filename is preferred; the Content-Type name is used when it is
      // absent.
      if (!name) name = g_mime_object_get_content_type_parameter(object, "name");
      part.FileName = name ? ValidUtf8(name) : "";
      if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) {
        GMimeStream* stream = g_mime_stream_mem_new();
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream);
        part.Data = StreamBytes(stream);
        g_object_unref(stream);
      }
      Add(std::move(part));
      return found;
    }
    // Any other kind of object adds no part and no text.
    if (!GMIME_IS_PART(object)) return found;
    GMimePart* mimePart = GMIME_PART(object);
    if (const char* name = g_mime_part_get_filename(mimePart)) part.FileName = ValidUtf8(name);
    const bool textType = part.MediaType.rfind("text/", 0) == 0;
    // Any non-text type is an attachment, and so is a text part that has a file name or that GMime
    // calls an attachment. For example, image/png is always one, and text/plain with
    // name=notes.txt is one too.
    part.Attachment = !textType || !part.FileName.empty() || g_mime_part_is_attachment(mimePart);
    if (part.Attachment) {
      if (GMimeDataWrapper* content = g_mime_part_get_content(mimePart)) {
        // Base64 goes through DecodeBase64 to keep an unpadded tail; other transfer encodings are
        // decoded by the data wrapper as it writes.
        if (g_mime_part_get_content_encoding(mimePart) == GMIME_CONTENT_ENCODING_BASE64) {
          part.Data = DecodeBase64(content);
        } else {
          GMimeStream* stream = g_mime_stream_mem_new();
          g_mime_data_wrapper_write_to_stream(content, stream);
          part.Data = StreamBytes(stream);
          g_object_unref(stream);
        }
      }
    } else {
      // g_mime_text_part_get_text converts the part from its charset; ValidUtf8 covers text that
      // still is not valid UTF-8.
      part.Text = ValidUtf8(TakeGString(g_mime_text_part_get_text(GMIME_TEXT_PART(object))));
      found.FromPlain = !part.IsHtml();
      // HTML is turned into text for the body, while the part keeps the HTML as sent; plain text
      // only gets LF line ends.
      found.Text = part.IsHtml() ? HtmlToText(part.Text) : ToLfLines(part.Text);
    }
    Add(std::move(part));
    return found;
  }

 private:
  void Add(TMessagePart part) {
    // The running total counts decoded bytes (Data plus Text), not the bytes of the raw message.
    FBytes += static_cast<int64_t>(part.Data.size() + part.Text.size());
    FMessage.Parts.push_back(std::move(part));
    // A false return only sets Stopped; the walk notices it at its next check.
    if (FProgress && !FProgress(FBytes)) FMessage.Stopped = true;
  }

  TParsedMessage& FMessage;
  const TParseProgress& FProgress;
  int64_t FBytes = 0;
};

// The header part of a message text, up to and with its first empty line.
std::string HeaderOf(const std::string& text) {
  // Whichever blank line comes first ends the header. Example: in "A: 1\n\nB\r\n\r\n" the LF pair
  // at 4 precedes the CR LF pair at 7, so the header is "A: 1\n\n".
  size_t end = text.find("\r\n\r\n");
  size_t endLf = text.find("\n\n");
  if (end != std::string::npos && (endLf == std::string::npos || end < endLf)) return text.substr(0, end + 4);
  if (endLf != std::string::npos) return text.substr(0, endLf + 2);
  // Without a blank line the whole text is the header, closed with an empty line so the parser
  // sees its end.
  return text + "\r\n\r\n";
}

// Everything after the first empty line of a message text; empty without one.
std::string TextAfterBlankLine(const std::string& text) {
  const std::string header = HeaderOf(text);
  // With no blank line the header is longer than the text, and a text ending right at the blank
  // line gives equal sizes; both give an empty result.
  return header.size() >= text.size() ? std::string() : text.substr(header.size());
}

}  // namespace

std::string ToLfLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: "a\r\nb\rc" becomes "a\nb\nc"; a CR followed by LF gives a single LF.
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ParseMessage(TParsedMessage& message, const std::string& text, bool headerOnly,
                  const TParseProgress& progress, std::string* error) {
  // The reset comes first, so no field of an earlier parse survives a failure.
  message = TParsedMessage();
  EnsureGMime();
  const std::string source = headerOnly ? HeaderOf(text) : text;
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(source.data(), source.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  GMimeParserOptions* options = g_mime_parser_options_new();
  // Loose modes accept malformed encoded words, addresses and parameters instead of rejecting
  // them.
  g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
  // Undeclared 8-bit header text is tried as UTF-8 first, then as Windows-1252; the list ends with
  // nullptr.
  const char* fallback[] = {"UTF-8", "WINDOWS-1252", nullptr};
  g_mime_parser_options_set_fallback_charsets(options, fallback);
  GMimeMessage* parsed = g_mime_parser_construct_message(parser, options);
  g_object_unref(parser);
  // The options are freed on this path too, since they are otherwise freed only at the end.
  if (!parsed) {
    g_mime_parser_options_free(options);
    if (error) *error = "The text holds no message.";
    return false;
  }
  GMimeObject* object = GMIME_OBJECT(parsed);
  message.From = AddressListText(g_mime_message_get_from(parsed));
  message.FromAddress = FirstAddress(g_mime_message_get_from(parsed));
  message.ReplyAddress = FirstAddress(g_mime_message_get_reply_to(parsed));
  if (message.ReplyAddress.empty()) message.ReplyAddress = message.FromAddress;
  message.To = AddressListText(g_mime_message_get_to(parsed));
  message.CC = AddressListText(g_mime_message_get_cc(parsed));
  if (const char* subject = g_mime_message_get_subject(parsed)) message.Subject = ValidUtf8(subject);
  if (const char* date = g_mime_object_get_header(object, "Date")) message.DateText = ValidUtf8(date);
  // Date stays 0 when the field is missing or GMime cannot read it.
  if (GDateTime* date = g_mime_message_get_date(parsed)) message.Date = g_date_time_to_unix(date);
  if (const char* mailer = g_mime_object_get_header(object, "X-Mailer")) {
    message.HasXMailer = true;
    // The raw X-Mailer value may hold encoded words, which are decoded with the same loose
    // options; this is why the options are freed only at the end.
    message.XMailer = ValidUtf8(TakeGString(g_mime_utils_header_decode_text(options, mailer)));
  }
  if (!headerOnly) {
    if (GMimeObject* body = g_mime_message_get_mime_part(parsed)) {
      TWalker walker(message, progress);
      message.Body = walker.Walk(body).Text;
      // A single text part is the body itself, not a listed part.
      if (!GMIME_IS_MULTIPART(body) && message.Parts.size() == 1 && !message.Parts[0].Attachment)
        message.Parts.clear();
    }
  }
  g_object_unref(parsed);
  g_mime_parser_options_free(options);
  return true;
}

std::string ComposeBodyText(const TParsedMessage& message, const std::string& rawText, int topLines) {
  // With topLines above 0, the text after the raw header is shown as received instead of the
  // parsed Body.
  if (topLines > 0) return ToLfLines(TextAfterBlankLine(rawText));
  std::string body = message.Body;
  if (message.Parts.empty()) return body;
  const TMessagePart& first = message.Parts.front();
  // A lone attachment gets a note with its display name on a line of its own after any text.
  if (message.Parts.size() == 1 && first.Attachment) {
    if (!body.empty() && body.back() != '\n') body += '\n';
    body += Translate("Attachment:") + " [" + PartDisplayName(message, 0) + "]";
  } else if (body.empty() && first.Attachment) {
    body = "\n" + Translate("Attachment:") + " " + first.ContentType;
  }
  return body;
}

std::string PartDisplayName(const TParsedMessage& message, size_t index) {
  if (index >= message.Parts.size()) return {};
  const TMessagePart& part = message.Parts[index];
  if (part.Attachment) {
    std::string name;
    // Control characters in the sender's name are removed; bytes 0x80 and above are kept.
    for (char c : part.FileName)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
    if (part.MediaType == "message/rfc822") {
      if (name.empty()) name = "Message";
      // ".eml" is appended unless the name already ends with it in any case. For example, "Fwd"
      // becomes "Fwd.eml", while "Note.EML" is kept.
      if (Lower(name).size() < 4 || Lower(name).compare(name.size() - 4, 4, ".eml") != 0) name += ".eml";
    }
    if (name.empty()) name = "Attachment";
    return name;
  }
  if (part.IsHtml()) return "Message.htm";
  return index == 0 ? "Body" : "Text";
}

int AttachmentIcon(const std::string& name) {
  const std::string lower = Lower(name);
  // The display names "Body" and "Text" have no extension but are text.
  if (lower == "body" || lower == "text") return 1;
  const size_t dot = lower.rfind('.');
  // The extension is taken after the last dot, dot included. For example, "photo.JPG" gives ".jpg"
  // and icon 3, and "a.tar.gz" gives ".gz" and icon 0; a name without a dot gives 0.
  const std::string ext = dot == std::string::npos ? "" : lower.substr(dot);
  struct TIconNames {
    int Icon;
    std::vector<const char*> Extensions;
  };
  static const std::vector<TIconNames> table = {
      {1, {".txt"}},
      {2, {".htm", ".html", ".url"}},
      {3, {".jpg", ".gif", ".bmp", ".jpeg", ".png"}},
      {4, {".zip", ".rar", ".ace", ".cab"}},
      {5, {".exe", ".com"}},
      {6, {".pif", ".vbs", ".bat", ".cmd", ".scr", ".shs", ".js", ".dll", ".lnk", ".chm"}},
      {7, {".eml", ".msg"}},
      {8, {".mp3", ".wav", ".wma"}},
      {9, {".avi", ".mpg", ".mpeg", ".mov", ".wmv"}},
  };
  // Rows are searched in order and the first match wins.
  for (const TIconNames& row : table)
    for (const char* e : row.Extensions)
      if (ext == e) return row.Icon;
  return 0;
}
