#include "model/Contact.h"

#include "base/TextUtils.h"

// Adds a trimmed address to a contact unless it is empty or already present, comparing with the
// case of a to z folded.
void AddContactEmail(TContact& contact, const std::string& address) {
  const std::string trimmed = TrimBlanks(address, " \t");
  if (trimmed.empty()) return;
  const std::string folded = FoldAscii(trimmed);
  for (const std::string& e : contact.Emails)
    if (FoldAscii(e) == folded) return;
  contact.Emails.push_back(trimmed);
}
