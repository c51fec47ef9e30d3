#pragma once
// The named parts of the application state (TPopMain). Code that only reads one part
// takes it as a const reference instead of the whole state.
#include <memory>
#include <string>
#include <vector>

#include "mail/PluginProtocol.h"
#include "mail/Protocol.h"
#include "model/AddressList.h"
#include "model/UniqueQueue.h"
#include "state/BusyState.h"
#include "state/CheckRun.h"

// Where the program's files are; set once by TPopMain::SetupFolders from the command line.
struct TPaths {
  std::string InstallFolder;  // folder of the executable: languages, plug-ins, help, sound
  std::string PluginFolder;   // the install folder's plugins/ (or the installed library folder)
  std::string ProgramFolder;  // folder of the executable (or its writable stand-in)
  std::string DataFolder;     // ends with '/'
  std::string IniFileName;
  std::string RulesFileName;
  std::string RulesLogFileName;
  std::string CustomizeFileName;
  std::string HelpFileName;
};

// Mail access: the protocol table and the plug-in set (store/Plugins.h).
struct TMailAccess {
  TProtocolList ProtocolList;             // row 0: the built-in POP3; then the protocol plug-ins
  TPluginList PluginList;                 // plug-in objects in the order of the settings section
  TPluginList RetiredPlugins;             // replaced by a reload; kept alive, accounts may still use them
  std::unique_ptr<TPluginProtocol> POP3;  // the built-in POP3 object, row 0 of ProtocolList
  TWorkCountEvent PreviewProgress;        // transfer progress handler; BindProtocol installs it
};

// The allow and block lists (store/Lists.h) and what saving them needs.
struct TMailLists {
  TAddressList Allow;
  TAddressList Block;
  // The list files as this program last read or wrote them: saving merges from there.
  std::vector<std::string> AllowOnDisk, BlockOnDisk;
  std::vector<std::string> PendingBlocked;  // newly blocked since the last SaveLists
  bool Unsaved = false;                     // the lists page holds unsaved edits
  bool SharedUpdating = false;              // the shared list's download is saving: SaveLists posts nothing
};

// What this run was started with and what runs now; nothing of it is stored.
struct TRunState {
  std::vector<std::string> Params;  // the program's arguments without its own path
  TBusyState Busy;                  // which long operation runs (check, deletion, preview)
  TCheckRun* ActiveRun = nullptr;   // the check under way (TActiveCheckRun sets it); Stop aborts it
  TUniqueQueue CheckQueue;          // accounts waiting for their check
  bool ForceFullCheck = false;      // Shift held at the last Check command: no quick checks
  std::string LastCheckTime;        // date and time the last check ended
  bool AutoCheckEnabled = true;     // the AutoCheck command's check mark
  bool SoundSuspended = false;      // the check item "&Suspend Sound"
  bool InTray = false;
  bool EndingSession = false;
  bool FirstRun = false;    // the settings file holds no account
  bool ShowAtStart = true;  // set by FormCreate: show the window when start-up ends
  int SortColumn = -1;
  int SortDirection = 1;
};
