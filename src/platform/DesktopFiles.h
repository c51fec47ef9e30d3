#pragma once
// The temporary folder and unique file names in it.
#include <string>

// The system's temporary folder ($TMPDIR, else /tmp) with a trailing "/".
std::string GetTempDirectory();

// A free path for fileName in the temporary folder: the name itself, or with 1, 2,
// 3 ... inserted before its extension while a file of that path exists. Only the
// last path component of fileName is used (names come from mail attachments), and
// the file is created empty and private so no other process can take the path
// before the caller writes it. Empty when no file could be created.
std::string MakeUniqueTempFileName(const std::string& fileName);

// The same in folder (ending with '/'): a new empty private file named after the
// last component of fileName, numbered before its extension while the name is
// taken; never an existing file or link. Empty when none could be created.
std::string MakeUniqueFileNameIn(const std::string& folder, const std::string& fileName);

// The last component of a name that may carry folders (either separator), never
// empty, "." or "..", and at most 200 bytes with its extension kept.
std::string SafeBaseName(const std::string& fileName);
