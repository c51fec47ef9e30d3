#pragma once
// Starting programs, opening documents, links and help, handing mail to the
// desktop's mail client, and the on-line test. Programs are always started
// directly with an argument list, never through a shell.
#include <string>
#include <vector>

// What became of a request to start a program or open a document.
enum class TRunResult {
  Started,         // the program or the desktop's handler was started
  OutOfResources,  // the system could not start it (no memory, no processes left...)
  FileNotFound,    // no such program or file, or the working folder is missing
  AccessDenied,    // the file may not be run
  NoAssociation,   // nothing on the system opens documents
};

// Opens file: an executable file (a path, or a name found on PATH) is started with
// the parameters split into arguments (SplitArguments) in directory (empty: the
// current one); a link ("scheme:...") or any other existing file is handed to the
// desktop's handler (xdg-open). showState is accepted for callers and not used.
// Does not wait for the program.
TRunResult RunProgram(const std::string& file, const std::string& parameters,
                      const std::string& directory = "", int showState = 1);
// The same with the arguments already split, for texts that must stay one
// argument whatever they contain.
TRunResult RunProgramArgs(const std::string& file, const std::vector<std::string>& arguments,
                          const std::string& directory = "");

// Opens a new message of the desktop's mail client with the files attached
// (xdg-email --attach); false when xdg-email is missing or could not start.
bool SendFilesByMail(const std::vector<std::string>& paths);
// Opens a new message of the desktop's mail client to address with subject and
// body; false when there is no compose facility or the address is not usable.
bool ComposeMail(const std::string& address, const std::string& subject, const std::string& body);

enum class THelpResult { Opened, BrowserFailed, NotInstalled };
// Opens a page of the program's own help in the browser. helpLocation is the help
// folder (or any file in it); topic is a page such as "rules.html", "::/rules.htm"
// or empty for the contents page. An unknown topic shows the contents page.
// What OpenHelpPage opens for topic: the page's path, or a file:// URL ending in
// "#section" when the topic names a section of an existing page; contents.html for a
// page that is not there; empty when the help is not installed.
std::string HelpPageTarget(const std::string& helpLocation, const std::string& topic);
THelpResult OpenHelpPage(const std::string& helpLocation, const std::string& topic = "");

// True when the system has a default route (IPv4 or IPv6) on an interface that is
// up and not the loopback.
bool IsOnline();
// The same decision from the texts of /proc/net/route and /proc/net/ipv6_route.
bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes);

// Collects programs started by this unit that have ended; also done on every start.
void ReapChildPrograms();

// Asks the system to take back the process's unused memory (after start-up and when
// the user clicks the logo).
void TrimWorkingSet();
