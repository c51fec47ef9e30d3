#pragma once
// What the tray icon shows: its frames, their cycling and its hint, decided from
// the accounts and the options. The Qt tray only paints these frames.
#include <string>
#include <vector>

#include "present/MessageRows.h"
#include "present/TrayColors.h"

class TAccountItems;
class TPopMain;

struct TTrayOptions {
  bool AutoCheck = true;      // "A&utoCheck Enabled" is checked
  bool ResetTray = false;     // count unviewed messages instead of all
  bool RotateIcon = false;    // one frame per account
  bool AnimatedTray = false;  // alternate with pop icon 1
  bool NoError = false;       // hide error states
  bool TrueColor = true;      // the true-colour pop list is in use
};

// One frame: a pop icon, or (PopIcon < 0) a count drawn on the account colour.
struct TTrayFrame {
  int PopIcon = -1;
  int Count = 0;
  TColorValue Colour = 0;
  bool operator==(const TTrayFrame&) const = default;
};

struct TTrayState {
  std::vector<TTrayFrame> Frames;
  int CycleInterval = 0;  // milliseconds between frames; 0 = no cycling
  std::string Hint;
  int TrayCount = 0;          // the number announced
  int FirstMailAccount = -1;  // number of the first account with counted mail
  int Total = 0, Unviewed = 0, New = 0;
};

// The tray options of the program's state.
TTrayOptions TrayOptions(const TPopMain& main);

// The tray's state after any change, following the order: automatic checking
// off; counts; no mail; rotating or single count frame; hint with the last
// check time or the first failed account's status.
TTrayState ComputeTrayState(const TAccountItems& accounts, const TTrayOptions& options,
                            const std::string& lastCheckTime, const TTranslateFn& tr);

// The hint while an account is being checked.
std::string CheckingHint(const std::string& accountName, const TTranslateFn& tr);
