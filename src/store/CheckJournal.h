#pragma once
// The check journal of an account: the archived messages a check is about to delete,
// written before the first deletion and cleared once the server no longer holds them.
// A check that finds a journal (the last one was killed) deletes those messages with
// the copies they already have instead of archiving, listing and challenging them
// again, and takes back copies that never got their junk entry.
#include <cstdint>
#include <string>
#include <vector>

#include "model/JunkEntry.h"

class TPopMain;
struct TPaths;

struct TJournalRecord {
  std::string Uid;    // the server's unique id of the message
  int64_t Bytes = 0;  // size of the archive file
  TJunkEntry Entry;   // its junk entry (FileName names the archive file)
};

std::string JournalFileName(const TPaths& paths, const std::string& accountName);
// The records of the account's journal; none when there is no journal. Broken lines
// are skipped.
std::vector<TJournalRecord> LoadJournal(const TPaths& paths, const std::string& accountName);
// Replaces the journal with records, flushed to disk; no records removes it. False
// with the reason on failure.
bool SaveJournal(const TPaths& paths, const std::string& accountName,
                 const std::vector<TJournalRecord>& records, std::string* error);
// Adds one record at the end of the journal (not flushed: it survives a killed
// program; SaveJournal flushes before anything is deleted). False on failure.
bool AppendJournal(const TPaths& paths, const std::string& accountName, const TJournalRecord& record);
