#pragma once
// Action codes: the small command language that drives the program from the
// command line, a second start, hot keys and tray mouse buttons.
#include <string>

class TPopMain;

enum TActionCode : int {
  acNothing = 0,
  acShow = 1,
  acMenu = 2,
  acCheck = 3,
  acRunClient = 4,
  acCheckShow = 5,
  acInfo = 6,
  acCheckInfo = 7,
  acWindow = 8,
  acAutoCheck = 9,
  acNew = 10,
  acSound = 11,
  acDelSpam = 12,
  acMarkViewed = 13,
  acCheckFirst = 14,
  acAutoCheckOn = 15,
  acAutoCheckOff = 16,
  acSoundOn = 17,
  acSoundOff = 18
};

// Number of action codes (0 to 18) and of those offered in the action lists (0 to 14).
constexpr int ActionCodeCount = 19;
constexpr int ActionListCount = 15;

// The command-line name of a code ("CHECK" for 3); empty for 0, 14 and unknown codes.
std::string ActionName(int code);

// The untranslated text of a code in the action lists ("Check for Mail"); empty for
// codes outside 0 to 14. Callers pass it through Translate when they show it.
std::string ActionText(int code);

// The code of a command-line name, case-insensitive; CHECK and CHECKALL give 3, any
// other unknown text 0.
int ActionCodeFromName(const std::string& name);

// Performs one action code; unknown codes do nothing. Runs on the main thread and does
// not itself test whether a check is running (the operations it calls do).
void ExecuteAction(TPopMain& main, int code);

// Performs every ACTION switch of the command line, in order.
void ExecuteCommandLineActions(TPopMain& main);
