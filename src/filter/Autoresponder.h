#pragma once
// The challenge-response autoresponder: the challenge's texts, the address it is
// sent from, and the test that keeps it from answering automatic mail.
#include <string>

class TPopMain;
class TCurrentMessage;
struct TAccountItem;
struct TCheckRun;

// text with every "%name" (any case) replaced by name, then every "%number" by
// idText, left to right; inserted text is not searched again.
std::string SubstitutePlaceholders(const std::string& text, const std::string& name,
                                   const std::string& idText);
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

// The challenge to recipient for the check run under way: composed now, sent in the
// background over the one SMTP connection of the check (pipelined where the server
// allows it), beside the rest of the check. Nothing is queued where SendChallenge
// would send nothing (no outgoing server, mail to oneself). message is the mail
// answered, for the rule log.
void QueueChallenge(TPopMain& main, TCheckRun& run, int account, const std::string& recipient,
                    const TCurrentMessage& message);

// Queues again, in the run's session, the account's challenges a killed check left
// pending (see store/PendingChallenges.h), past the limits: they were counted when first queued.
void ResumePendingChallenges(TPopMain& main, TCheckRun& run, int account);

// Waits until the run's queued challenges are sent and ends their SMTP session. Each
// one that could not be sent is written to the rule log (with LogRules) and the
// check's failures are shown once as a warning (tarnwell-cli prints it on standard
// error); the messages they answer are archived and deleted all the same. Does
// nothing when nothing was queued; the run can queue again afterwards.
void FinishChallenges(TPopMain& main, TCheckRun& run);
