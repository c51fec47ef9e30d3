#pragma once
// Reading the e-mail addresses of the contacts in vCard text (versions 2.1, 3.0 and
// 4.0): folded lines, grouped properties ("item1.EMAIL"), parameters with or without
// names, quoted-printable and base64 values, CHARSET of 2.1 and the escapes of 3.0/4.0.
#include <string>
#include <vector>

#include "model/Contact.h"

struct TVCardResult {
  // Every contact completed before the end or the damage, in file order; a contact
  // without addresses is included with no Emails.
  std::vector<TContact> Contacts;
  // Empty when the whole text was read; otherwise why it is not (all of) a vCard file.
  std::string Error;
};

// Reads every BEGIN:VCARD … END:VCARD block of text. Blank text is an empty book. Text
// that holds no vCard, holds NUL bytes, or ends inside a contact gives an Error; the
// contacts read before that point are still returned.
TVCardResult ParseVCards(const std::string& text);
