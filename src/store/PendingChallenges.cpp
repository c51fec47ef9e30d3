/*
 * Keeps queued challenges as tab-separated lines in a text file in the program folder.
 * AddPendingChallenge appends one line under the "files" data lock, PendingChallenges reads back
 * one account's lines, and DropPendingChallenges rewrites the file without that account's lines.
 * Account names pass through Field both when written and when compared, so a name holding a tab
 * still matches its own lines.
 */
#include "store/PendingChallenges.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/FileLayer.h"
#include "base/TextUtils.h"
#include "state/StateParts.h"
#include "store/DataLock.h"
#include "store/FilterPaths.h"

namespace {

// A field on one line: the answered mail's sender and subject come from outside, and a
// tab or line break in them must not start a field or a line of its own.
std::string Field(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// Splits on every tab, so "a\t\tb" gives three fields with an empty middle one, and a line without
// a tab gives one field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from));
  return fields;
}

}  // namespace

std::string PendingChallengesFileName(const TPaths& paths) {
  return ProgramFolderFile(paths, "Challenges pending.txt");
}

bool AddPendingChallenge(const TPaths& paths, const TPendingChallenge& challenge) {
  const std::string line = Field(challenge.Account) + "\t" + Field(challenge.Recipient) + "\t" +
                           Field(challenge.SenderText) + "\t" + Field(challenge.Subject) + "\n";
  // The lock is held for the append, just as DropPendingChallenges holds it across its read and
  // rewrite.
  TDataLock lock(paths.ProgramFolder, "files", true);
  // The file names senders of private mail: owner only.
  const int fd =
      ::open(PendingChallengesFileName(paths).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string why;
  const bool ok = TFileLayer::Current().WriteAll(fd, line, why);
  // A failed close also counts as not written, even when every byte was handed over.
  return ::close(fd) == 0 && ok;
}

std::vector<TPendingChallenge> PendingChallenges(const TPaths& paths, const std::string& account) {
  std::vector<TPendingChallenge> pending;
  std::string text;
  if (!ReadWholeFile(PendingChallengesFileName(paths), text)) return pending;
  const std::string name = Field(account);
  for (const std::string& line : SplitTextFileLines(text)) {
    const std::vector<std::string> f = Fields(line);
    // A line without exactly four fields, or with an empty recipient, is skipped, such as a line
    // cut short.
    if (f.size() == 4 && f[0] == name && !f[1].empty()) pending.push_back({f[0], f[1], f[2], f[3]});
  }
  return pending;
}

void DropPendingChallenges(const TPaths& paths, const std::string& account) {
  TDataLock lock(paths.ProgramFolder, "files", true);
  const std::string path = PendingChallengesFileName(paths);
  std::string text;
  if (!ReadWholeFile(path, text)) return;
  const std::string name = Field(account);
  std::string kept;
  for (const std::string& line : SplitTextFileLines(text))
    if (!line.empty() && Fields(line)[0] != name) kept += line + "\n";
  // When no line is left, the file is removed instead of being written empty.
  if (kept.empty())
    ::unlink(path.c_str());
  else
    WriteFileAtomic(path, kept, true, nullptr);
}
