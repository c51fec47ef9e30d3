#pragma once
// Reading a file that comes from outside the program (another mail program's settings,
// a file the user names): only a regular file is read, never a FIFO, a device or a
// folder, and never more than a cap, so a pipe that nobody writes or a link to
// /dev/zero cannot hang the program or fill its memory.
#include <cstddef>
#include <string>

// The cap for text files read from other programs: far beyond any real preferences
// file, account source or vCard file.
inline constexpr size_t kForeignFileCap = 16u * 1024 * 1024;

// Reads the whole of path into data when it is a regular file (after following
// symbolic links) of at most maxBytes. Otherwise false, data empty and the reason in
// why (when given): the system's error text, "it is a folder", "it is not a regular
// file" or "it is larger than N bytes". Opening never waits for a writer.
bool ReadRegularFile(const std::string& path, std::string& data, std::string* why = nullptr,
                     size_t maxBytes = kForeignFileCap);
