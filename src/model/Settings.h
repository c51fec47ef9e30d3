#pragma once
// TSettings: every option of the settings file, each field named as its key.
// Loaded and saved by SettingsStore.h (LoadOptions, SaveOptions, LoadWindowState,
// SaveWindowState); the options pages change the fields directly while the user edits.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// A time of day as seconds after midnight (0 .. 86399).
using TTimeOfDay = int32_t;

// Left/Top of the window when the settings file does not give them: the window then
// goes to the bottom-right corner of the work area.
constexpr int32_t kUnsetPosition = INT32_MIN;

// The values of TSettings::PasswordStorage (the key "PasswordStorage").
inline constexpr int32_t kPasswordsInKeyring = 0;
inline constexpr int32_t kPasswordsInSettingsFile = 1;

struct TSettings {
  // ---- [Options], in the order they are written ----
  int32_t Interval = 2;       // minutes between checks of all accounts; 0 = none
  bool TimerAccount = false;  // every account has its own timer
  std::string Program;        // default mail client command (default: DefaultMailClient)
  std::string Sound;          // default new-mail sound (default: program folder's wave if present)
  bool ShowSplash = true;
  bool AutoUpdate = false;  // take part in the shared block list
  bool CheckStartup = false;
  bool Minimized = false;
  // "Start Tarnwell when I log in": mirrors the XDG autostart entry (platform/Autostart.h),
  // which is the setting itself; not a key of the settings file.
  bool Autostart = false;
  bool AnimatedTray = false;
  bool ResetTray = false;
  bool RotateIcon = false;
  bool ShowForm = false;
  bool Balloon = false;
  int32_t FirstWait = 0;  // seconds
  int32_t TimeOut = 120;  // seconds
  bool QuickCheck = true;
  bool CheckWhileMinimized = false;
  bool IgnoreRetrieveErrors = false;
  bool CheckOnline = false;
  int32_t TopLines = 0;  // preview lines; 0 = whole message
  bool GetBody = false;
  int32_t GetBodyLines = 0;  // 0 = no limit
  int32_t GetBodySize = 0;   // KB; 0 = no limit
  int32_t CheckingIcon = 3;  // 0 None, 1 Lightning Bolt, 2 Star, 3 Animated Star
  bool ShowViewed = false;
  bool CloseMinimize = true;
  bool MinimizeTray = true;
  bool NoError = false;
  bool MultilineAccounts = false;
  bool DeleteConfirm = false;
  bool OnTop = false;
  bool AdvInfo = true;
  int32_t AdvInfoDelay = 20;  // seconds
  bool HideViewed = false;
  bool DoubleClickDelay = true;
  bool UseMAPI = false;  // compose through xdg-email instead of a mailto: link
  bool LogRules = false;
  bool SafeDelete = true;
  bool RememberViewed = false;
  bool BlackListSpam = false;
  bool DontCheckTimes = false;
  TTimeOfDay DontCheckStart = 20 * 3600;  // 20:00
  TTimeOfDay DontCheckEnd = 8 * 3600;     // 08:00
  bool PasswordProtect = false;
  std::string Password;        // start-up password; plain in memory, scrambled on disk
  std::string SharedListHost;  // base address of the shared block-list service; empty = none
  // Where account passwords are kept: kPasswordsInKeyring (the desktop's keyring, the
  // settings file holding a marker) or kPasswordsInSettingsFile (scrambled there).
  int32_t PasswordStorage = 0;
  // The OAuth2 client ids of the sign-in presets (mail/OAuth.h), registered by the user
  // with the provider (the program has none built in), and the custom provider's endpoints.
  std::string OAuthGoogleClientId;
  std::string OAuthMicrosoftClientId;
  std::string OAuthCustomClientId;
  std::string OAuthCustomAuthorizeUrl;
  std::string OAuthCustomTokenUrl;
  std::string OAuthCustomScope;

  // ---- [MouseButtons]: action codes of the tray gestures ----
  int32_t Left = 1;
  int32_t Right = 2;
  int32_t Middle = 3;
  int32_t Double = 1;
  int32_t ShiftLeft = 0;
  int32_t ShiftRight = 0;
  int32_t ShiftMiddle = 0;

  // ---- [HotKeys] ----
  int32_t HotKeyAction1 = 1;
  int32_t HotKeyAction2 = 2;
  int32_t HotKeyAction3 = 3;
  int32_t HotKeyAction4 = 4;
  // Key combination: low byte virtual key, $2000 Shift, $4000 Ctrl, $8000 Alt; 0 = none.
  int32_t HotKey1 = 0;
  int32_t HotKey2 = 0;
  int32_t HotKey3 = 0;
  int32_t HotKey4 = 0;

  // ---- [Languages] ----
  // Entry 0 is the built-in "English"; entries 1.. are the language files' names (keys
  // "Language1".."LanguageN", "Count" = N). While a language is applied the entries hold
  // their translated names (write them back through Untranslate).
  std::vector<std::string> Languages{"English"};
  int32_t ActiveLanguage = 0;  // key "Active": index into Languages; 0 = English

  // ---- [Position]: the main window's layout ----
  // The keys "Left", "Top", "Width", "Height" (named Window... here because the mouse
  // gestures own Left and friends).
  int32_t WindowLeft = kUnsetPosition;
  int32_t WindowTop = kUnsetPosition;
  int32_t WindowWidth = 700;
  int32_t WindowHeight = 554;
  int32_t SortColumn = -1;
  int32_t SortDirection = 1;
  int32_t Column1 = 80;  // widths of the message list's columns; 0 hides one
  int32_t Column2 = 25;
  int32_t Column3 = 175;
  int32_t Column4 = 100;
  int32_t Column5 = 50;
  int32_t OptionTree = 145;
  int32_t RuleList = 100;

  // ---- [Info]: the information pop-up ----
  int32_t InfoTab = 0;
  int32_t InfoColumn1 = 70;
  int32_t InfoColumn2 = 85;
  int32_t InfoColumn3 = 120;
  int32_t InfoColumn4 = 50;
};
