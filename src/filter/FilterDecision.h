#pragma once
// The filter's decision for one message: what is to be done with it, worked out from
// the parsed message, its list item, the rules, the allow and block lists and the
// challenge ID text alone. Nothing is read from or written to disk, the server or the
// window here; FilterEngine carries the decision out.
#include <string>
#include <vector>

class TCurrentMessage;
class TAddressList;
class TRuleItems;
struct TMailItem;

// One effect of the decision, in the order it is carried out. The order matters when
// an effect fails (a rule log or archive that cannot be written stops the filter):
// what came before it has happened, nothing after it has.
struct TFilterStep {
  enum class TKind {
    Queue,         // put the message in the check's deletion queue
    AcceptAnswer,  // the sender joins the allow list; the lists are saved
    Archive,       // junk entry, the challenge when Challenge is set, archive file
    Log,           // a rule log record: Text is the action ("DELETE", ...)
    Program,       // start the rule's program: Text is its EXE text
    Sound,         // the check's rule sound becomes Text (empty: it stays as it is)
    Important,     // the check has found an important message
  };
  TKind Kind = TKind::Queue;
  std::string Text;
  std::string RuleName;  // Log: the rule's name ("BlackList" for the block list)

  bool operator==(const TFilterStep&) const = default;
};

struct TFilterDecision {
  // The item's flags after filtering (they replace the flags it had).
  bool Allowed = false;
  bool Protected = false;
  bool Important = false;
  bool Spam = false;
  bool Ignored = false;

  // Queue the message for deletion on the server.
  bool Delete = false;
  // The subject is the challenge ID text: the sender joins the allow list, the lists
  // are saved and the lists page reloaded.
  bool AnswerAccepted = false;
  // Unknown sender: a junk entry is made and the message archived in the junk folder.
  bool Archive = false;
  // ... and the challenge (the autoresponder mail) is sent to the sender first. Never
  // for automatic mail.
  bool Challenge = false;
  // A matching rule has a sound: from now on no rule chooses the check's sound.
  bool SoundChosen = false;
  // The sound this message chose for the check; empty when it chose none.
  std::string Sound;
  // A rule marked the message important (the check shows its important messages).
  bool ImportantRule = false;

  // Every effect above but the flags, in order.
  std::vector<TFilterStep> Steps;
};

// What the filter decides for one message and the state it meets.
struct TFilterInput {
  const TCurrentMessage& Message;
  const TMailItem& Item;  // as the retrieval listed it (New, and flags)
  int Account = 0;        // from 1; rules for another account do not apply
  const TRuleItems& Rules;
  const TAddressList& AllowList;
  const TAddressList& BlockList;
  bool BlackListSpam = false;  // blocked senders' mail is marked spam, not deleted
  const std::string& IDText;   // the challenge ID text
  bool SoundChosen = false;    // the check's sound is already chosen
  bool AlreadyQueued = false;  // the message is already in the deletion queue
  // The authserv-id of the account's own server in Authentication-Results; empty: the
  // topmost such header is the server's.
  std::string AuthServId = {};
};

// The filter's order: no sender address -> archive (unanswered) and delete; allow list -> allowed and
// protected; the subject equals the ID text -> protected, sender allowed; unknown
// sender (in neither list, unprotected) -> archive, challenge unless automatic or
// found forged by the account's own server (Authentication-Results; logged), delete; protection pass of the matching rules; block list (spam or delete) unless
// protected or important; then every matching rule's actions in rule order: sound,
// delete, ignore, program, important, spam.
TFilterDecision DecideFilter(const TFilterInput& input);
