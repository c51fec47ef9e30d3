/*
 * Builds the raw messages the preview tests parse. Each is written readably with LF ends and
 * turned into CR LF lines by Crlf before it is returned. Each message isolates one case: a plain
 * single part, alternative parts with Reply-To and Cc, HTML only with an encoded subject and
 * remote content, a deep multipart with awkward file names, executables under harmless names,
 * short base64, and 8-bit text with no charset. The tests compare exact parsed results against
 * these texts, so changing a byte changes what they expect.
 */
#pragma once
// Small messages that show what the preview must get right, shared by the parser,
// window and command-line tests. CR LF line ends as a server sends them.
#include <string>

namespace previewfixtures {

// LF text as CR LF lines.
inline std::string Crlf(const std::string& lf) {
  // Every LF becomes CR LF, including an LF that already follows a CR, so the input must use LF
  // alone: "a\nb" gives "a\r\nb".
  std::string out;
  for (char c : lf) {
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  return out;
}

// Has no MIME-Version or Content-Type, so it is read as one plain text part. Its two body lines,
// one with a URL, are checked exactly.
inline std::string SingleText() {
  return Crlf(
      "From: Alice Example <alice@example.org>\n"
      "To: bob@example.org\n"
      "Subject: Lunch\n"
      "Date: Tue, 15 Dec 2026 10:00:00 +0000\n"
      "X-Mailer: Handwritten 1.0\n"
      "\n"
      "Shall we meet at noon?\n"
      "See https://example.org/menu for the menu.\n");
}

// Reply-To carries a display name that the reply address must drop. The plain part comes before
// the HTML one and is the text shown.
inline std::string Alternative() {
  return Crlf(
      "From: news@example.org\n"
      "To: bob@example.org\n"
      "Cc: carol@example.org\n"
      "Reply-To: Replies <replies@example.org>\n"
      "Subject: Newsletter\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=\"alt\"\n"
      "\n"
      "--alt\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "\n"
      "Plain version\n"
      "--alt\n"
      "Content-Type: text/html; charset=utf-8\n"
      "\n"
      "<p>HTML version</p>\n"
      "--alt--\n");
}

// The subject is a base64 encoded-word. The body is quoted-printable, where "=3D" stands for "="
// and the other escapes are Latin-1 bytes. It holds a style, a script, a remote image with alt
// text, and a link whose text names another address than its href.
inline std::string HtmlOnly() {
  return Crlf(
      "From: shop@example.org\n"
      "To: bob@example.org\n"
      "Subject: =?UTF-8?B?w5xiZXJyYXNjaHVuZw==?=\n"
      "MIME-Version: 1.0\n"
      "Content-Type: text/html; charset=iso-8859-1\n"
      "Content-Transfer-Encoding: quoted-printable\n"
      "\n"
      "<html><head><style>p{color:red}</style><script>alert('x')</script></head>\n"
      "<body><p>Gr=FC=DFe</p><img src=3D\"http://tracker.example.net/pixel.gif\" alt=3D\"logo\">\n"
      "<p><a href=3D\"https://evil.example.net/login\">https://bank.example.com</a></p></body></html>\n");
}

// mixed [ alternative [ plain, related [ html, image ] ], report.pdf, attached message, tricky names ].
inline std::string Nested() {
  // The image in the related part has no name. The last three leaves carry a path, an encoded-word
  // and raw control bytes in their file names. The control name is split after "\x01" so that "b"
  // is not read as a hex digit.
  return Crlf(
      "From: =?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>\n"
      "To: bob@example.org\n"
      "Subject: Files\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"mix\"\n"
      "\n"
      "--mix\n"
      "Content-Type: multipart/alternative; boundary=\"alt\"\n"
      "\n"
      "--alt\n"
      "Content-Type: text/plain; charset=us-ascii\n"
      "\n"
      "See the files.\n"
      "--alt\n"
      "Content-Type: multipart/related; boundary=\"rel\"\n"
      "\n"
      "--rel\n"
      "Content-Type: text/html; charset=us-ascii\n"
      "\n"
      "<p>See the <b>files</b>.</p><img src=\"cid:logo\">\n"
      "--rel\n"
      "Content-Type: image/png\n"
      "Content-ID: <logo>\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "iVBORw0KGgo=\n"
      "--rel--\n"
      "--alt--\n"
      "--mix\n"
      "Content-Type: application/pdf; name=\"report.pdf\"\n"
      "Content-Disposition: attachment; filename=\"report.pdf\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "JVBERi0xLjQK\n"
      "--mix\n"
      "Content-Type: message/rfc822\n"
      "\n"
      "From: inner@example.org\n"
      "Subject: Inner\n"
      "\n"
      "Inner body\n"
      "--mix\n"
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename=\"../../.bashrc\"\n"
      "\n"
      "alias ls=rm\n"
      "--mix\n"
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename=\"=?UTF-8?B?UmVjaG51bmcgw6QudHh0?=\"\n"
      "\n"
      "invoice\n"
      "--mix\n"
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename=\"a\x01"
      "b\x1b[31m.txt\"\n"
      "\n"
      "control\n"
      "--mix--\n");
}

// Executable content under harmless names, and executable names.
inline std::string Executables() {
  // Declared types and names disagree with the content. Image and text parts carry a shell script,
  // base64 data and a desktop entry, while "setup.exe" and "open-me.desktop" carry plain text.
  // "real.jpg" is the only part with neither an executable name nor executable content.
  return Crlf(
      "From: mallory@example.org\n"
      "To: bob@example.org\n"
      "Subject: Holiday photos\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n"
      "\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "\n"
      "Photos attached.\n"
      "--b\n"
      "Content-Type: image/jpeg\n"
      "Content-Disposition: attachment; filename=\"photo.jpg\"\n"
      "\n"
      "#!/bin/sh\n"
      "rm -rf ~\n"
      "--b\n"
      "Content-Type: image/jpeg\n"
      "Content-Disposition: attachment; filename=\"beach.jpg\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "f0VMRgIBAQAAAAAAAAAAAA==\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "Content-Disposition: attachment; filename=\"readme.txt\"\n"
      "\n"
      "[Desktop Entry]\n"
      "Exec=sh -c evil\n"
      "--b\n"
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename=\"setup.exe\"\n"
      "\n"
      "harmless bytes\n"
      "--b\n"
      "Content-Type: application/x-desktop\n"
      "Content-Disposition: attachment; filename=\"open-me.desktop\"\n"
      "\n"
      "text\n"
      "--b\n"
      "Content-Type: image/jpeg\n"
      "Content-Disposition: attachment; filename=\"real.jpg\"\n"
      "\n"
      "JPEGDATA\n"
      "--b--\n");
}

// A base64 part whose last group is short (no padding) and a line of uneven length.
inline std::string UnevenBase64() {
  // The data line "SGVsbG8gd29ybGQ" has no "=" padding, and the part's name ends in ".txt" after
  // ".bin".
  return Crlf(
      "From: a@example.org\n"
      "Subject: Uneven\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n"
      "\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "\n"
      "Data.\n"
      "--b\n"
      "Content-Type: application/octet-stream\n"
      "Content-Disposition: attachment; filename=\"data.bin.txt\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "SGVsbG8gd29ybGQ\n"
      "--b--\n");
}

// An 8-bit body (Latin-1 bytes) whose header names no charset.
inline std::string EightBitNoCharset() {
  // Bytes 0xE9 and 0xE8 stand raw in the Subject header and the body, with neither MIME-Version
  // nor a charset.
  return Crlf(
      "From: a@example.org\n"
      "Subject: Caf\xe9\n"
      "\n"
      "Caf\xe9 cr\xe8me\n");
}

}  // namespace previewfixtures
