#pragma once
// Push for IMAP accounts: each enabled account of the built-in IMAP protocol with its
// Push option on keeps one connection idling on its folder (mail/ImapPush.h); a change
// there queues the account's check at once, through the same queue as the account
// timers, so it never runs beside another check, a deletion or a preview download. The
// idle connection waits (out of IDLE) until that check is done, then idles again.
//
// The push timer (kPushTimerId) runs while any account pushes: it starts the
// connections (only a program with an event loop ever gets a tick, so the headless
// check never idles), hands them their passwords or tokens, collects their changes, and
// notices the computer waking up and the network coming back, after which every
// connection is made again at once. Accounts whose server has no IDLE, and every other
// account, keep their interval as before; a pushing account's interval still checks it
// as well, so a change the connection missed waits no longer than it did before.
#include <string>

class TPopMain;
class TImapPush;

constexpr int kPushTimerId = 4;
constexpr int kPushTickMs = 100;

// Starts or stops the push timer and the connections for the accounts as they are now
// (called whenever the accounts or the timers are set up again).
void UpdatePush(TPopMain& main);
// The push timer fired.
void PushTick(TPopMain& main);
// Ends every push connection of main (shut-down).
void StopPush(TPopMain& main);
// The push connection of the account with that id; nullptr when it has none.
TImapPush* AccountPush(TPopMain& main, int accountId);
// Every push connection of main connects again at once (the computer woke up, the
// network came back).
void ReconnectPush(TPopMain& main);
