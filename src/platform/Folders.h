#pragma once
// Where the program's files lie. Three folders:
// - the install folder: the executable's folder, with the shipped read-only files
//   (languages/, plugins/, help/, the default new-mail sound);
// - the program folder: the executable's folder when it is writable, else
//   $XDG_DATA_HOME/tarnwell/ (junk data, Junk/, Autorespond.dat, Update.xml);
// - the data folder: the first plain parameter of the command line, else the
//   executable's folder when writable, else $XDG_CONFIG_HOME/tarnwell/ (settings,
//   rules, rule log, lists, viewed keys, toolbar layout).
// Every folder name ends with '/'.
//
// An installed program (see InstalledLayout) keeps its shipped files apart: the
// install folder is the data folder of the installation (<prefix>/share/tarnwell/),
// the plug-ins lie in the library folder (<prefix>/lib/<arch>/tarnwell/plugins/), and
// the writable folders are always the XDG ones, whoever may write into <prefix>/bin.
#include <string>
#include <vector>

#include "base/Product.h"

struct TFolders {
  std::string InstallFolder;
  std::string ProgramFolder;
  std::string DataFolder;
  std::string PluginFolder;  // the install folder's plugins/, or the installed library folder
};

// The folders of an installation relative to its executables' folder, set by the
// build ("../share/tarnwell/", "../lib/x86_64-linux-gnu/tarnwell/plugins/").
struct TInstalledLayout {
  std::string DataFolder;
  std::string PluginFolder;
};
const TInstalledLayout& InstalledLayout();

// True when exeFolder is the binary folder of an installation: the installed data
// folder with its languages lies where the layout says.
bool IsInstalledLayout(const std::string& exeFolder);

// File names of the data folder.
inline constexpr const char* IniFileBaseName = TARNWELL_PRODUCT_TITLE ".ini";
inline constexpr const char* RulesFileBaseName = "Rules.ini";
inline constexpr const char* RulesLogFileBaseName = "Rules.log";
inline constexpr const char* CustomizeFileBaseName = TARNWELL_PRODUCT_TITLE ".customize";
inline constexpr const char* WhiteListFileBaseName = "WhiteList.dat";
inline constexpr const char* BlackListFileBaseName = "BlackList.dat";
// File names of the program folder.
inline constexpr const char* AutorespondFileBaseName = "Autorespond.dat";
inline constexpr const char* PreviewCustomizeFileBaseName = "Preview.customize";
inline constexpr const char* UpdateFileBaseName = "Update.xml";
// File names of the install folder.
inline constexpr const char* NewMailSoundBaseName = TARNWELL_PRODUCT_TITLE "_newmail_lo.wav";

// Appends '/' unless the text already ends with one; an empty text stays empty.
std::string IncludeTrailingSlash(const std::string& folder);

// The folder of the running executable.
std::string ExecutableFolder();

// The folders for this command line (params without the program's path), with the
// executable in exeFolder. Creates the data folder and the XDG stand-ins when they
// are missing (a failure shows later, when a file cannot be written).
TFolders ResolveFolders(const std::vector<std::string>& params,
                        const std::string& exeFolder = ExecutableFolder());

// The folder named as the data folder on the command line (its first plain
// parameter); empty when none is named.
std::string NamedDataFolder(const std::vector<std::string>& params);

// "Account_" + n + ".ids" in the data folder: the viewed keys of account n.
std::string ViewedIdsFileName(const std::string& dataFolder, int account);
// "Accounts/" + name + ".dat" in the program folder: the junk entries of an account;
// name is the account name already made safe for a file name.
std::string JunkListFileName(const std::string& programFolder, const std::string& name);
// "Accounts/" in the program folder.
std::string AccountsFolder(const std::string& programFolder);
// "Junk/" in the program folder: the archived junk messages.
std::string JunkFolder(const std::string& programFolder);
// "Update.xml" in the Junk folder when it exists, else in the program folder.
std::string UpdateFileName(const std::string& programFolder);
// "languages/" and "plugins/" in the install folder.
std::string LanguagesFolder(const std::string& installFolder);
std::string PluginsFolder(const std::string& installFolder);
// The start page of the HTML help in the install folder.
std::string HelpFileName(const std::string& installFolder);
