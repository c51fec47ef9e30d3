#pragma once
// The challenges a check has queued and not yet finished with, in the file
// "Challenges pending.txt" of the program folder: one line per challenge with the
// account's name, the recipient, and the answered mail's sender and subject, separated
// by tabs. The check deletes what it challenged while the challenges are still going
// out; a check killed in between leaves its lines, and the next check of that account
// sends them. A finished check removes its account's lines, sent or not (a challenge
// that failed is logged as such).
#include <string>
#include <vector>

struct TPaths;

struct TPendingChallenge {
  std::string Account;
  std::string Recipient;
  std::string SenderText;
  std::string Subject;
};

std::string PendingChallengesFileName(const TPaths& paths);
// Adds the challenge at the end of the file, written before it returns, so that it
// survives a killed program. False when it could not be written.
bool AddPendingChallenge(const TPaths& paths, const TPendingChallenge& challenge);
// The challenges of the account left in the file, in order.
std::vector<TPendingChallenge> PendingChallenges(const TPaths& paths, const std::string& account);
// Removes the account's lines from the file (and the file when none are left).
void DropPendingChallenges(const TPaths& paths, const std::string& account);
