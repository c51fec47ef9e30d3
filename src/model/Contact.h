#pragma once
// TContact: one contact read from an address book, with its e-mail addresses in the
// order the book lists them (no two equal ignoring case, none empty).
#include <string>
#include <vector>

struct TContact {
  std::vector<std::string> Emails;
};

// Appends address to contact unless it is empty or already there ignoring the case of
// a to z. Blanks around it are dropped.
void AddContactEmail(TContact& contact, const std::string& address);
