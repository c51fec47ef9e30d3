#pragma once
// The challenge-response autoresponder: the challenge's texts, the address it is
// sent from, and the test that keeps it from answering automatic mail.
#include <string>

class TPopMain;
class TCurrentMessage;
struct TAccountItem;

// text with every "%name" (any case) replaced by name, then every "%number" by
// idText, left to right; inserted text is not searched again.
std::string SubstitutePlaceholders(const std::string& text, const std::string& name, const std::string& idText);
// The same with the account's Name and the current ID text of main.Autorespond.
std::string SubstitutePlaceholders(const TPopMain& main, const std::string& text, int account);

// host cut down to its last two labels ("pop.mail.example.org" -> "example.org").
std::string MailDomain(const std::string& host);
// The account's own address: Login when it holds "@", else Login@MailDomain(Server).
std::string OwnAddress(const TAccountItem& acc);

// True for mail that must never be answered automatically (RFC 3834): an
// Auto-Submitted header other than "no", Precedence bulk, list or junk, a List-Id or
// List-Unsubscribe header, an empty Return-Path, or a sender that is empty,
// MAILER-DAEMON or postmaster.
bool IsAutomaticMessage(const TCurrentMessage& message);

// Sends the account's challenge to recipient, from the account's own address and
// name, marked "Auto-Submitted: auto-replied". Failures are silent; true when sent.
bool SendChallenge(TPopMain& main, int account, const std::string& recipient);
