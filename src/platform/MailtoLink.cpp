/*
 * Builds mailto: links with percent-escaped fields, cutting the body so the link fits
 * MaxMailtoLength. MailtoEscape works byte by byte; BuildMailtoLink joins the fields and, when too
 * long, trims back to a clean boundary.
 */
#include "platform/MailtoLink.h"

#include <cstdio>

std::string MailtoEscape(const std::string& text, bool lineBreaks) {
  std::string out;
  out.reserve(text.size());
  // Bytes above 0x7F, such as UTF-8 sequences, pass through unescaped.
  for (unsigned char c : text) {
    const bool escape = c == ' ' || c == '"' || c == '%' || c == '&' || c == '=' || c == '?' || c == '#' ||
                        (lineBreaks && (c == '\r' || c == '\n'));
    if (!escape) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char buf[4];
    // buf holds '%', two hex digits and the terminator, e.g. ' ' gives "%20".
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += buf;
  }
  return out;
}

std::string BuildMailtoLink(const std::string& to, const std::string& subject, const std::string& body) {
  if (body.empty()) {
    if (subject.empty()) return "mailto:" + to;
    return "mailto:" + to + "?subject=" + MailtoEscape(subject, false);
  }
  std::string link =
      "mailto:" + MailtoEscape(to, false) + "?subject=" + MailtoEscape(subject, false) + "&body=";
  const size_t bodyStart = link.size();
  link += MailtoEscape(body, true);
  if (link.size() <= MaxMailtoLength) return link;
  // The cut never reaches into the part before the body, so a long address or subject can leave
  // the link over the limit.
  link.resize(std::max(MaxMailtoLength, bodyStart));
  // Never end inside a "%XX" escape.
  const size_t percent = link.rfind('%');
  // A '%' within the last two bytes means its escape was cut, e.g. a link ending "...%2" loses
  // "%2".
  if (percent != std::string::npos && percent >= bodyStart && link.size() - percent < 3) link.resize(percent);
  // Never end inside a UTF-8 character: drop continuation bytes and their lead.
  size_t end = link.size();
  size_t back = end;
  while (back > bodyStart && (static_cast<unsigned char>(link[back - 1]) & 0xC0) == 0x80) --back;
  if (back > bodyStart) {
    const unsigned char lead = static_cast<unsigned char>(link[back - 1]);
    // If fewer bytes remain than the lead byte needs, the partial character goes, e.g. lead 0xE2
    // with one continuation byte left loses both.
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > 1 && end - (back - 1) < need) link.resize(back - 1);
  }
  return link;
}
