#pragma once
// Loading the state a check needs, in the order the program loads it at start: the
// options with plug-ins, the allow and block lists, the accounts with their junk
// entries, the rules and the autoresponder settings. No window, no timers, no
// start-up check.
class TPopMain;

// main.Run.Params holds the data folder (or nothing for the default one).
void LoadForCheck(TPopMain& main);
