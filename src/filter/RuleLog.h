#pragma once
// The rule log "Rules.log" in the data folder: one TAB-separated record per rule
// action, under a header line written when the file is created.
#include <string>

class TPopMain;
class TCurrentMessage;

// Appends a record (date, action, rule name, sender, subject, account name) for the
// message being filtered (message, of account) when the option LogRules is
// on. The file is opened and closed for every record. Throws std::runtime_error when
// the file cannot be opened or written.
void LogRuleAction(TPopMain& main, int account, const TCurrentMessage& message, const std::string& action,
                   const std::string& ruleName);
// The same record from its texts: sender as the From field shows it, and the subject.
void LogRuleRecord(TPopMain& main, int account, const std::string& action, const std::string& ruleName,
                   const std::string& senderText, const std::string& subject);
