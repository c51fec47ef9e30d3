#pragma once
// The Preview command: one waiting message fetched from the server through the
// account's protocol object (the whole message, or its header and first lines
// with the TopLines option) without taking it off, or an archived junk message
// read from its file; parsed, with the text the "Body" tab shows and the list of
// parts. Also what a preview window's commands do in the core: deleting the
// previewed message or junk entry, replying, saving and opening parts.
#include <cstdint>
#include <string>
#include <vector>

#include "model/ItemKey.h"
#include "model/ParsedMessage.h"

class TPopMain;
class TPrivateTempFolder;
struct TAccountItem;

// The window side of a running preview download.
class TPreviewView {
 public:
  virtual ~TPreviewView() = default;
  // The connection is open: the window opens (before the download starts).
  virtual void PreviewOpened() {}
  // "Downloading...", "Processing...".
  virtual void PreviewStage(const std::string& label) {}
  // Bytes done of total (total 0 when unknown).
  virtual void PreviewProgress(int64_t done, int64_t total) {}
  // The user pressed Stop or Esc.
  virtual bool PreviewStopRequested() { return false; }
};

// One listed part of a previewed message.
struct TPreviewPart {
  size_t Index = 0;         // index into TParsedMessage::Parts
  std::string Name;         // display name (PartDisplayName)
  std::string MediaType;    // lower-case "type/subtype", empty when the content type has no parameters
  int Icon = 0;             // AttachmentIcon(Name)
  bool Executable = false;  // never opened, never saved by --save-parts
  int64_t Size = 0;         // decoded bytes (text parts: their text)
};

// What a preview shows.
struct TPreviewData {
  int AccountId = 0;                    // the previewed account's run-time id; 0 for none
  int MsgNum = 0;                       // the server's number; 0 for junk
  std::string UID;                      // kept when Delete is offered
  bool CanDelete = false;               // Delete is offered
  bool Junk = false;                    // an archived junk file
  TItemKey JunkKey;                     // the junk entry (junk previews of the list)
  std::string JunkSender, JunkSubject;  // its sender and subject, for Delete's question
  int64_t Size = -1;                    // the server's size of the message, -1 unknown
  std::string RawText;                  // as received (CR LF lines)
  TParsedMessage Message;
  std::string BodyText;             // the "Body" tab's text (LF lines)
  std::vector<TPreviewPart> Parts;  // the parts list (empty: no list shown)
};

enum class TPreviewStatus {
  Shown,           // the data is complete (or parsed as far as possible)
  NotFound,        // no such message or archive file (a message was shown for files)
  Refused,         // a check, deletion or other preview runs
  ConnectFailed,   // no connection (the error was shown)
  DownloadFailed,  // the download failed (the error was shown unless IgnoreRetrieveErrors)
  Stopped          // the user stopped the download
};

// Previews message msgNum of account n (from 1): connects, calls view.PreviewOpened,
// downloads with progress and Stop, parses. Holds the busy authority (Preview)
// meanwhile and refuses while a check or deletion runs. Errors go to the user
// through the port.
TPreviewStatus PreviewMessage(TPopMain& main, int account, int msgNum, TPreviewView& view,
                              TPreviewData& data);

// The same for a message known only by its server number (the command line):
// after connecting, a number the server does not have is an error (NotFound).
TPreviewStatus PreviewServerMessage(TPopMain& main, int account, int msgNum, TPreviewView& view,
                                    TPreviewData& data);

// Closes the preview's connection at once (Stop during a download).
void StopPreview(TPopMain& main, const TPreviewData& data);

// Previews the junk entry key of account n from its archive file in the junk folder.
TPreviewStatus PreviewJunkEntry(TPopMain& main, int account, const TItemKey& key, TPreviewData& data);
// Previews any saved message file (the command line's --junk FILE). false with
// error set when the file cannot be read.
bool PreviewMessageFile(const std::string& path, TPreviewData& data, std::string& error);

// Fills data.BodyText and data.Parts from data.Message and data.RawText.
void ComposePreview(TPreviewData& data, int topLines);

// The previewed account's current number, 0 when it is gone.
int PreviewAccountNumber(const TPopMain& main, const TPreviewData& data);

// Delete in a preview. A message: with DeleteConfirm the confirmation, then
// DeleteOneMessage with the safe-delete check, then a quiet re-check and the list
// rebuilt. A junk entry: always confirmed, then the entry and its archive file are
// removed. true when deleted.
bool PreviewDelete(TPopMain& main, const TPreviewData& data);

// Reply: "Re: " before the subject unless it begins with "RE:" or "RE[" (any
// case); quoted is the selected text when at least 2 characters are selected,
// else the whole text, each line quoted with "> ".
std::string ReplySubject(const std::string& subject);
std::string QuoteText(const std::string& text);
void PreviewReply(TPopMain& main, const TPreviewData& data, const std::string& text);

// The file name Save proposes: the subject after its last ":", with the
// characters " * . / < > \ replaced by blanks, trimmed; "Message" when empty.
std::string ProposedSaveName(const std::string& subject);
// The ".txt" form of a preview: From, To, Subject lines, a rule of 70 "-", an
// empty line and the text.
std::string TextFileForm(const TPreviewData& data, const std::string& text);

// Writes part (a listed part of data) to a new private file in folder (a taken
// name gets a number) and returns the path; executable parts are refused with
// the security text in error. An HTML part is written without its remote content
// (HtmlWithoutRemoteContent): what opens it loads nothing from the net.
std::string WritePartTo(const TPreviewData& data, const TPreviewPart& part, TPrivateTempFolder& folder,
                        std::string& error);
// A part a browser would show: text/html or a name ending in .htm, .html, .xhtml, .shtml.
bool IsHtmlPart(const TPreviewPart& part);
// The bytes of a listed part: an attachment's decoded content, a text part's text.
const std::string& PartContent(const TPreviewData& data, const TPreviewPart& part);
// The security text shown when an executable part is opened.
std::string ExecutableRefusedText();
