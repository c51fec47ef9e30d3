#pragma once
// Reordering accounts (by dragging a tab of the message list).
class TPopMain;

// Moves account from to position to (both from 1): the account keeps its
// settings, messages and junk entries; rules bound to an account follow it to
// its new number; the check timers are rebuilt and every account and the rules
// are saved. Nothing happens when from equals to, either is out of range, or a
// check, deletion or preview runs.
// Returns whether the accounts moved.
bool MoveAccount(TPopMain& main, int from, int to);
