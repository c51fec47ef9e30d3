#pragma once
// The temporary folder and unique file names in it.
#include <string>

// The system's temporary folder ($TMPDIR, else /tmp) with a trailing "/".
std::string GetTempDirectory();

// A free path for fileName in folder (ending with '/'): a new empty private file
// (0600) named after the last component of fileName (names come from mail
// attachments), numbered before its extension while the name is taken; never an
// existing file or link, so no other process can take the path before the caller
// writes it. Empty when none could be created.
std::string MakeUniqueFileNameIn(const std::string& folder, const std::string& fileName);

// The last component of a name that may carry folders (either separator), never
// empty, "." or "..", and at most 200 bytes with its extension kept.
std::string SafeBaseName(const std::string& fileName);
