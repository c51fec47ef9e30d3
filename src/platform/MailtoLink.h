#pragma once
// The "mailto:" link that opens a new message in the user's mail client.
#include <string>

// Longest link handed to the desktop.
constexpr size_t MaxMailtoLength = 2023;

// Escapes blank, double quote, '%', '&', '=', '?' and '#' (and CR, LF when
// lineBreaks is set) as "%XX".
std::string MailtoEscape(const std::string& text, bool lineBreaks);

// Builds the link: with a body, "mailto:" To "?subject=" Subject "&body=" Body,
// everything escaped and the body cut so the link stays within 2023 characters
// without breaking a "%" escape or a UTF-8 character; with only a subject,
// "mailto:" To "?subject=" Subject; otherwise "mailto:" To.
std::string BuildMailtoLink(const std::string& to, const std::string& subject, const std::string& body);
