#pragma once
// The messages an account's last check listed (headers, flags, keys and server ids),
// kept between runs in "Account_<n>.list" beside the viewed keys, so the first check
// after a start only asks the server what changed. The file names the account it
// belongs to (protocol, server, port, login) and ends with a checksum: a file for
// another account, of another version, cut short or damaged is ignored as a whole.
#include <cstdint>
#include <string>

class TPopMain;
struct TAccountItem;

std::string MailListingFileName(const TPopMain& main, int n);

// The file's bytes for account's Mail (format version 1).
std::string EncodeMailListing(const TAccountItem& account);
// Reads bytes written by EncodeMailListing for an account with account's protocol,
// server, port and login into account.Mail (replacing it); false, with account.Mail
// untouched, for anything else.
bool DecodeMailListing(const std::string& bytes, TAccountItem& account);

// At start: fills account n's Mail from its file when the file is sound and its own,
// with the viewed marks from ViewedIds and every message not viewed counted new (as
// the first check of a run counts them), and its total size and ignored count as the
// last check had them; sets ListingRestored. A message named in the
// account's check journal (archived by a check that was killed) is left out, so the
// first check meets it and finishes it. False (Mail untouched) when there is no usable
// file.
bool LoadMailListing(TPopMain& main, int n);
// LoadMailListing for every account, the files read and checked side by side on a few
// threads (this one among them): at start the window shows every account's count at
// once, and five large listings cost little more than one.
void LoadMailListings(TPopMain& main);
// The same on a thread of its own (tarnwell-cli, whose first check connects meanwhile):
// the listing is read and checked beside the connection, and installed only when the
// account's first check takes it (TakeRestoredListing), so an account that is not
// checked reports no messages, as before. With checksumOnly (the check will read every
// header anyway) only the file's checksum is read, so an unchanged listing is not
// written again.
void LoadMailListingInBackground(TPopMain& main, int n, bool checksumOnly = false);
// After a check: writes account n's listing atomically (owner only), unless the file
// already holds exactly it. false with error set when the file could not be written.
bool SaveMailListing(TPopMain& main, int n, std::string* error = nullptr);

// Called by the first check of account, before it touches Mail: installs a listing read
// in the background (waiting for it), then tells whether Mail was restored from the
// file and not checked since (and clears that mark).
bool TakeRestoredListing(TAccountItem& account);
