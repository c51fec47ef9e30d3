/*
 * Keeps one "day TAB address" line per challenge sent today. RecordChallengeToday reads the file
 * under the folder lock, TakeChallengeDay rewrites its text, and the result is written back
 * atomically.
 */
#include "filter/ChallengeLimit.h"

#include <ctime>

#include "base/FileLayer.h"
#include "base/TextUtils.h"
#include "state/PopMain.h"
#include "store/DataLock.h"
#include "store/FilterPaths.h"

bool TakeChallengeDay(std::string& text, const std::string& address, const std::string& today) {
  const std::string folded = FoldAscii(address);
  std::string kept;
  for (const std::string& line : SplitTextFileLines(text)) {
    const size_t tab = line.find('\t');
    // Lines without a tab or from another day are dropped, so the file only ever holds today's
    // entries.
    if (tab == std::string::npos || line.compare(0, tab, today) != 0) continue;  // another day
    if (FoldAscii(line.substr(tab + 1)) == folded) return false;
    kept += line + "\n";
  }
  text = kept + today + "\t" + address + "\n";
  return true;
}

std::string ChallengeDay(const TPopMain& main) {
  const std::time_t t = std::chrono::system_clock::to_time_t(main.Now());
  std::tm local{};
  localtime_r(&t, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  return day;
}

std::string ChallengeDayFileName(const TPopMain& main) {
  return ProgramFolderFile(main.Paths, "Challenged.txt");
}

bool RecordChallengeToday(TPopMain& main, const std::string& address, std::string& why) {
  // The lock spans reading and writing, so two processes cannot both record the same address
  // today.
  TDataLock lock(main.Paths.ProgramFolder, "files", true);
  const std::string path = ChallengeDayFileName(main);
  std::string text;
  ReadWholeFile(path, text);  // none yet: nobody was challenged
  if (!TakeChallengeDay(text, address, ChallengeDay(main))) {
    why = "already challenged today";
    return false;
  }
  // The file names senders of private mail: owner only.
  std::string error;
  if (!WriteFileAtomic(path, text, true, &error)) {
    why = "the challenge record cannot be written: " + error;
    return false;
  }
  return true;
}
