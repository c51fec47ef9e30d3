#pragma once
// Reordering accounts (by dragging a tab of the message list).
class TPopMain;

// Moves account from to position to (both from 1): the account keeps its
// settings, messages and junk entries; rules bound to an account follow it to
// its new number; the check timers are rebuilt and every account and the rules
// are saved; its viewed keys and kept listing (filed by number) move with it. Nothing
// happens when from equals to, either is out of range, a check, deletion or preview
// runs, or another program checks mail in the data folder.
// Returns whether the accounts moved.
bool MoveAccount(TPopMain& main, int from, int to);
