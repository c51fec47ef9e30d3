#include "store/SharedBlockList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/TextUtils.h"
#include "mail/Http.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"
#include "store/SharedListPost.h"

namespace {
// A shared list of 100,000 addresses is a few megabytes; anything far larger is not one.
constexpr int64_t kMaxDownloadBytes = 64 * 1024 * 1024;

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::vector<std::string> ParseSharedBlockList(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines)
    if (FoldAscii(line).find("<EMAIL>") != std::string::npos) out.push_back(ExtractTagText(line));
  return out;
}

int DownloadSharedBlockList(TPopMain& main) {
  const std::string base = SharedListBase(main);
  if (base.empty()) return -1;
  const std::string junk = JunkFolder(main.Paths);
  const std::string file = (IsFolder(junk) ? junk : main.Paths.ProgramFolder) + "Update.xml";

  const bool fetched =
      HttpDownloadFile(base + "/spamdown/update_loader.xml", file, kMaxDownloadBytes, &main.UI);
  if (!fetched) {
    ::unlink(file.c_str());
    return -1;
  }

  std::vector<std::string> lines;
  {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  ::unlink(file.c_str());

  int added = 0;
  std::vector<std::string> fresh;
  TAddressList seen;  // addresses of this download, so repeats within it count once
  for (const auto& address : ParseSharedBlockList(lines)) {
    // The service shares addresses. A pattern from outside ("*", "*@bigmail.example")
    // would have the user's own mail deleted on the server, so none is taken.
    if (address.find_first_of("*?") != std::string::npos) continue;
    if (main.Lists.Block.ContainsIgnoreCase(address) || !AddToList(seen, address)) continue;
    fresh.push_back(address);
  }
  if (!fresh.empty()) {
    main.Lists.Block.AddMany(fresh);
    main.Lists.PendingBlocked.insert(main.Lists.PendingBlocked.end(), fresh.begin(), fresh.end());
    added = static_cast<int>(fresh.size());
  }
  main.Lists.SharedUpdating = true;
  try {
    SaveLists(main);
  } catch (...) {
    main.Lists.SharedUpdating = false;
    throw;
  }
  main.Lists.SharedUpdating = false;
  return added;
}
