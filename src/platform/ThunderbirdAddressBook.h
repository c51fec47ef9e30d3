#pragma once
// Reading the contacts of Thunderbird's address books (SQLite files of a profile),
// strictly read-only so that a running Thunderbird is never disturbed.
#include <string>
#include <vector>

#include "model/Contact.h"

// The address books of a Thunderbird profile folder that exist, in this order:
// "abook.sqlite" (personal), further "abook-N.sqlite" books by name, "history.sqlite"
// (collected addresses).
std::vector<std::string> ThunderbirdAddressBooks(const std::string& profileFolder);

// The "file:" URI of path: every byte outside the unreserved characters and "/" is
// percent-encoded, so a "?" or "#" in a folder name stays part of the path and never
// becomes an option of the URI.
std::string SqliteFileUri(const std::string& path);
// The same URI opening the file read-only and immutable (no lock taken, nothing written).
std::string ReadOnlySqliteUri(const std::string& path);

// The contacts of one address book: every card of its "properties" table (card, name,
// value) with the addresses of "PrimaryEmail", "SecondEmail" and the EMAIL lines of a
// stored "_vCard", in card order. The book is opened read-only and immutable; when its
// write-ahead log holds changes not yet in the book, a private copy of both is read
// instead. Throws std::runtime_error starting with the file name when the file cannot
// be read, is not a database, is locked or has another schema.
std::vector<TContact> ReadThunderbirdAddressBook(const std::string& file);
