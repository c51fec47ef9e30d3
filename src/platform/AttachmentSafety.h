#pragma once
// Deciding whether a part of a mail may be opened, and giving it a name that is
// safe on this system. A part counts as executable by its name (Windows programs
// and scripts, shell scripts, desktop entries, self-running archives and the like,
// and any name the shared MIME database types as an executable or script) or by
// its content (an ELF binary, a Windows program, a "#!" script or a desktop entry
// under any name). Executable parts are never opened.
#include <string>

// The name's last component with control characters removed, blanks trimmed and
// leading dots dropped (no hidden files); "attachment" when nothing is left.
std::string SafeAttachmentName(const std::string& name);

// The part named name with content data must not be opened.
bool IsExecutableAttachment(const std::string& name, const std::string& data);

// By name alone: the extension lists and the shared MIME database.
bool IsExecutableName(const std::string& name);
// By content alone: ELF, MZ, "#!" or a desktop entry.
bool IsExecutableContent(const std::string& data);

// The media types the shared MIME database gives for name by its glob patterns
// ("application/x-shellscript", ...), best match first; empty when none matches
// or the database is not installed ($XDG_DATA_HOME/mime, $XDG_DATA_DIRS/*/mime).
std::string MimeTypeOfName(const std::string& name);
// Whether the database types mimeType as runnable: application/x-executable, a
// type derived from it (scripts of every language), or a known program format.
bool IsExecutableMimeType(const std::string& mimeType);
