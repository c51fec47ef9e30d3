/*
 * Fetches one message for a preview window, prepares what the window shows, and carries out the
 * window's commands. PreviewMessage and PreviewServerMessage check the account and the busy state.
 * RunPreview then connects through the account's protocol object, downloads while DownloadWork
 * feeds progress and Stop to the TPreviewView, disconnects, parses and calls ComposePreview.
 * TDownloadGuard restores the protocol's own progress handler and closes the connection on every
 * exit. Junk previews read the archive file through PreviewMessageFile instead. TPreviewData
 * records the account by Id, so PreviewDelete and StopPreview find it through PreviewAccountNumber
 * even after accounts were renumbered.
 */
#include "commands/PreviewCommands.h"

#include <cctype>
#include <fstream>

#include "base/FileLayer.h"
#include "base/TextUtils.h"
#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
#include "check/ConnectAccount.h"
#include "check/DeleteMessages.h"
#include "commands/DeleteCommand.h"
#include "commands/MailClient.h"
#include "filter/JunkArchive.h"
#include "mail/ConnectionError.h"
#include "mail/PluginProtocol.h"
#include "model/Language.h"
#include "platform/AttachmentSafety.h"
#include "platform/PrivateTempFolder.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"

namespace {

// What the protocol object's progress callback reaches during one download.
struct TDownload {
  // Lives on RunPreview's stack as the callback's context. The guard is declared after it, so the
  // guard's destructor detaches the callback before this object is destroyed.
  TPopMain* Main = nullptr;
  TPluginProtocol* Protocol = nullptr;
  TPreviewView* View = nullptr;
  // 0 when the server gave no positive size; PreviewProgress then shows an unknown total.
  int64_t Total = 0;
  bool Stopped = false;
};

// count is passed straight on as the bytes done so far.
void DownloadWork(void* context, int32_t count) {
  auto* d = static_cast<TDownload*>(context);
  if (d->Stopped) return;
  d->View->PreviewProgress(count, d->Total);
  // Processing messages here is what lets the Stop button be pressed during the download.
  d->Main->UI.ProcessMessages();
  if (d->View->PreviewStopRequested()) {
    // Closing the socket makes the waiting read fail; the download ends there.
    d->Stopped = true;
    // The callback is detached before Disconnect, so no further progress reaches this context.
    d->Protocol->SetOnWork(TWorkCountEvent{});
    d->Protocol->Disconnect();
  }
}

// Puts the program's own progress handler back on the protocol object and closes
// the connection, whatever happened.
class TDownloadGuard {
 public:
  TDownloadGuard(TPopMain& main, TPluginProtocol* protocol) : FMain(main), FProtocol(protocol) {}
  // Exceptions from Disconnect are swallowed because this destructor also runs while an exception
  // is unwinding. The cursor is reset only when CursorSet says it was set.
  ~TDownloadGuard() {
    FProtocol->SetOnWork(FMain.Mail.PreviewProgress);
    try {
      if (FProtocol->Connected()) FProtocol->Disconnect();
    } catch (...) {}
    if (CursorSet) FMain.UI.SetBusyCursor(false);
  }
  bool CursorSet = false;

 private:
  TPopMain& FMain;
  TPluginProtocol* FProtocol;
};

}  // namespace

void ComposePreview(TPreviewData& data, int topLines) {
  data.BodyText = ComposeBodyText(data.Message, data.RawText, topLines);
  // With fewer than two parts there is no parts list, unless the single part is an attachment. For
  // example, one plain text part gives an empty Parts.
  data.Parts.clear();
  if (data.Message.Parts.size() < 2) {
    // A message that is one attachment still lists it, so it can be opened or saved.
    if (data.Message.Parts.size() != 1 || !data.Message.Parts[0].Attachment) return;
  }
  for (size_t i = 0; i < data.Message.Parts.size(); ++i) {
    const TMessagePart& part = data.Message.Parts[i];
    // Alternative containers get no row. Index keeps the part's position in Message.Parts, so
    // parts [alternative, text, html, pdf] give rows with Index 1, 2 and 3, and PartContent can
    // find them.
    if (part.MediaType == "multipart/alternative") continue;
    TPreviewPart row;
    row.Index = i;
    row.Name = PartDisplayName(data.Message, i);
    row.MediaType = part.MediaType;
    row.Icon = AttachmentIcon(row.Name);
    const std::string& content = part.Attachment ? part.Data : part.Text;
    row.Size = static_cast<int64_t>(content.size());
    // An attachment is checked with IsExecutableAttachment under both its display name and its own
    // FileName, so a part flagged under either name is marked executable.
    row.Executable = row.Icon == 5 || row.Icon == 6 ||
                     (part.Attachment && IsExecutableAttachment(row.Name, part.Data)) ||
                     (part.Attachment && IsExecutableAttachment(part.FileName, part.Data));
    data.Parts.push_back(std::move(row));
  }
}

namespace {

// Connects, downloads and parses; message is the listed message (nullptr for a
// number given on the command line, which is checked against the server's count).
TPreviewStatus RunPreview(TPopMain& main, int account, int msgNum, const TMailItem* message,
                          TPreviewView& view, TPreviewData& data) {
  TUserInterface& ui = main.UI;
  TAccountItem& a = main.Account(account);
  // The Preview busy state is held until RunPreview returns, parsing included.
  TBusyScope scope(main.Run.Busy, TBusyKind::Preview);
  TPluginProtocol* protocol = a.ProtocolObj;
  data = TPreviewData();
  data.AccountId = a.Id;
  data.MsgNum = msgNum;
  const std::string uid = message ? message->UID : std::string();
  // Delete is offered only with SafeDelete on and a listed message whose UID is non-empty and does
  // not start with "Error". Command-line previews (message null) never offer it.
  if (!uid.empty() && uid.rfind("Error", 0) != 0 && main.Settings.SafeDelete) {
    data.CanDelete = true;
    data.UID = uid;
  }
  const int topLines = main.Settings.TopLines;

  TDownload download;
  download.Main = &main;
  download.Protocol = protocol;
  download.View = &view;
  TDownloadGuard guard(main, protocol);
  protocol->SetOnWork(TWorkCountEvent{&DownloadWork, &download});
  try {
    // A connection left open is dropped first, so ConnectAccount starts fresh.
    if (protocol->Connected()) protocol->Disconnect();
    ui.SetBusyCursor(true);
    guard.CursorSet = true;
    ConnectAccount(main, account);
  } catch (const std::exception& e) {
    // The cursor is reset here and the guard is told, so it does not reset it a second time.
    ui.SetBusyCursor(false);
    guard.CursorSet = false;
    ui.ShowMessageDlg(Translate("Unable to Retrieve message.") + "\r\n\r\n" + Translate(e.what()),
                      TMsgDlgType::Error, mbOK);
    return TPreviewStatus::ConnectFailed;
  }
  if (!message) {
    // -1 stays when CheckMessages throws, so every msgNum then fails the range test. For example,
    // with count 3, msgNum 4 is NotFound.
    int32_t count = -1;
    try {
      count = protocol->CheckMessages();
    } catch (const std::exception&) {}
    if (msgNum < 1 || msgNum > count) {
      ui.ShowMessageDlg("There is no message " + std::to_string(msgNum) + " on the server of account " +
                            std::to_string(account) + ".",
                        TMsgDlgType::Error, mbOK);
      return TPreviewStatus::NotFound;
    }
  }
  // The window opens only after the connection and the number check have both succeeded.
  view.PreviewOpened();
  view.PreviewProgress(0, 0);
  try {
    data.Size = protocol->RetrieveMsgSize(msgNum);
    download.Total = data.Size > 0 ? data.Size : 0;
    view.PreviewStage(Translate("Downloading..."));
    view.PreviewProgress(0, download.Total);
    // A Stop pressed before the transfer is thrown like an error, and the catch below turns it
    // into Stopped.
    if (view.PreviewStopRequested()) throw EConnectionError("Stopped.");
    char* text = nullptr;
    const bool ok =
        topLines < 1 ? protocol->RetrieveRaw(msgNum, text) : protocol->RetrieveTop(msgNum, topLines, text);
    // TakeText takes over the buffer before ok and Stopped are examined.
    data.RawText = protocol->TakeText(text);
    if (download.Stopped) throw EConnectionError("Stopped.");
    if (!ok) {
      const char* why = protocol->LastErrorMsg();
      throw EConnectionError(why && *why ? why : "The server did not send the message.");
    }
  } catch (const std::exception& e) {
    // After a Stop, any error counts as Stopped and no dialog is shown.
    if (download.Stopped || view.PreviewStopRequested()) return TPreviewStatus::Stopped;
    if (!main.Settings.IgnoreRetrieveErrors)
      ui.ShowMessageDlg(Translate("Unable to Retrieve message.") + "\r\n\r\n" + Translate(e.what()),
                        TMsgDlgType::Error, mbOK);
    return TPreviewStatus::DownloadFailed;
  }
  // Parsing needs no server, so the handler is restored and the connection closed now; the guard
  // repeats this harmlessly later.
  protocol->SetOnWork(main.Mail.PreviewProgress);
  try {
    if (protocol->Connected()) protocol->Disconnect();
  } catch (...) {}

  view.PreviewStage(Translate("Processing..."));
  const int64_t total = static_cast<int64_t>(data.RawText.size());
  view.PreviewProgress(0, total);
  std::string error;
  // The callback returns false once Stop is pressed. A failed or stopped parse is still composed
  // and returned as Shown.
  const bool parsed = ParseMessage(
      data.Message, data.RawText, topLines > 0,
      [&](int64_t bytes) {
        view.PreviewProgress(bytes, total);
        ui.ProcessMessages();
        return !view.PreviewStopRequested();
      },
      &error);
  if (!parsed && !main.Settings.IgnoreRetrieveErrors)
    ui.ShowMessageDlg(Translate("Unable to Retrieve message.") + "\r\n\r\n" + Translate(error),
                      TMsgDlgType::Error, mbOK);
  ComposePreview(data, topLines);
  return TPreviewStatus::Shown;
}

// Whether a preview may start on account n now.
bool MayPreview(TPopMain& main, int account) {
  if (account < 1 || account > main.Accounts.Count() || !main.Account(account).ProtocolObj) return false;
  if (RefuseWhileBusy(main)) return false;
  return !main.Run.Busy.Is(TBusyKind::Preview);  // one download at a time
}

}  // namespace

TPreviewStatus PreviewMessage(TPopMain& main, int account, int msgNum, TPreviewView& view,
                              TPreviewData& data) {
  if (account < 1 || account > main.Accounts.Count()) return TPreviewStatus::NotFound;
  TAccountItem& a = main.Account(account);
  const TMailItem* message = nullptr;
  // A message can be previewed only when it is listed. Scanning to the end means the last entry
  // with that MsgNum wins.
  for (int i = 0; i < a.Mail->Count(); ++i)
    if (a.Mail->Items(i).MsgNum == msgNum) message = &a.Mail->Items(i);
  if (!message) return TPreviewStatus::NotFound;
  if (!MayPreview(main, account)) return TPreviewStatus::Refused;
  return RunPreview(main, account, msgNum, message, view, data);
}

TPreviewStatus PreviewServerMessage(TPopMain& main, int account, int msgNum, TPreviewView& view,
                                    TPreviewData& data) {
  // The command-line path reports a bad account number, while PreviewMessage returns NotFound
  // silently.
  if (account < 1 || account > main.Accounts.Count()) {
    main.UI.ShowMessageDlg("There is no account " + std::to_string(account) + ".", TMsgDlgType::Error, mbOK);
    return TPreviewStatus::NotFound;
  }
  if (!MayPreview(main, account)) return TPreviewStatus::Refused;
  return RunPreview(main, account, msgNum, nullptr, view, data);
}

void StopPreview(TPopMain& main, const TPreviewData& data) {
  const int account = PreviewAccountNumber(main, data);
  // Acts only while a preview holds the busy state. Disconnecting makes the waiting read fail,
  // which ends the download.
  if (account < 1 || !main.Run.Busy.Is(TBusyKind::Preview)) return;
  TPluginProtocol* protocol = main.Account(account).ProtocolObj;
  if (protocol && protocol->Connected()) protocol->Disconnect();
}

bool PreviewMessageFile(const std::string& path, TPreviewData& data, std::string& error) {
  data = TPreviewData();
  // AccountId stays 0 here, so PreviewDelete refuses a file preview unless PreviewJunkEntry sets
  // the account afterwards.
  data.Junk = true;
  if (!ReadWholeFile(path, data.RawText)) {
    error = "Cannot read " + path;
    return false;
  }
  // An archive written from a POP3 transfer may end with the transfer's closing "." line.
  for (const char* end : {"\r\n.\r\n", "\n.\n"}) {
    const std::string tail(end);
    if (data.RawText.size() >= tail.size() &&
        data.RawText.compare(data.RawText.size() - tail.size(), tail.size(), tail) == 0) {
      // The dot line is dropped and its line break kept. For example, "body\r\n.\r\n" (size n) is
      // resized to n-5+2, giving "body\r\n", and "body\n.\n" becomes "body\n".
      data.RawText.resize(data.RawText.size() - tail.size() + (tail[0] == '\r' ? 2 : 1));
      break;
    }
  }
  if (!ParseMessage(data.Message, data.RawText, false, {}, &error)) return false;
  ComposePreview(data, 0);
  return true;
}

TPreviewStatus PreviewJunkEntry(TPopMain& main, int account, const TItemKey& key, TPreviewData& data) {
  TUserInterface& ui = main.UI;
  const TJunkEntry* entry = account >= 1 && account <= main.Accounts.Count()
                                ? FindJunkEntry(main.Account(account).JunkList, key)
                                : nullptr;
  const std::string fileName = entry ? entry->FileName : std::string();
  const std::string path = JunkFolder(main.Paths) + fileName;
  // The file must open before parsing is tried. A missing entry, a name SafeJunkName rejects and
  // an unreadable file all give the same message.
  std::ifstream probe(path, std::ios::binary);
  if (!entry || !SafeJunkName(fileName) || !probe) {
    ui.ShowMessageDlg("Cannot preview this e-mail. It may have been deleted.", TMsgDlgType::Information,
                      mbOK);
    return TPreviewStatus::NotFound;
  }
  probe.close();
  std::string error;
  if (!PreviewMessageFile(path, data, error)) {
    // data is reset so that nothing from a half-parsed file is shown.
    data = TPreviewData();
    ui.ShowMessageDlg("Cannot preview this e-mail.", TMsgDlgType::Information, mbOK);
    return TPreviewStatus::NotFound;
  }
  data.AccountId = main.Account(account).Id;
  data.JunkKey = key;
  data.JunkSender = entry->Sender;
  data.JunkSubject = entry->Subject;
  data.CanDelete = true;
  return TPreviewStatus::Shown;
}

int PreviewAccountNumber(const TPopMain& main, const TPreviewData& data) {
  // An Id of 0 means no account, and NumberOf is not asked.
  return data.AccountId ? main.Accounts.NumberOf(data.AccountId) : 0;
}

bool PreviewDelete(TPopMain& main, const TPreviewData& data) {
  TUserInterface& ui = main.UI;
  const int account = PreviewAccountNumber(main, data);
  if (account < 1 || !data.CanDelete) return false;
  // Another preview's download also blocks Delete.
  if (RefuseWhileBusy(main) || main.Run.Busy.Is(TBusyKind::Preview)) return false;
  if (data.Junk) {
    const std::string text = Translate("Delete this junk e-mail and its archived copy?") + "\r\n\r\n" +
                             Translate("From") + ": " + data.JunkSender + "\r\n" + Translate("Subject") +
                             ": " + data.JunkSubject;
    if (ui.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    try {
      RemoveJunkRecord(main, account, data.JunkKey);
    } catch (const std::exception&) {
      ui.ShowMessageDlg("Unable to delete e-mail!", TMsgDlgType::Warning, mbOK);
      return false;
    }
    // A junk removal needs no server, so only the list or tab is refreshed, with no re-check.
    if (ui.SelectedAccountTab() + 1 == account)
      ui.ShowAccountMessages(account);
    else
      ui.UpdateAccountTab(account, false);
    return true;
  }
  // A message deletion is confirmed only with DeleteConfirm, unlike junk, which is always
  // confirmed.
  if (main.Settings.DeleteConfirm && ui.ShowMessageDlg(Translate("Delete Message from Server?"),
                                                       TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
    return false;
  main.Account(account).Error = false;
  try {
    ui.ShowDeletingTab(account);
    // The UID kept in RunPreview is passed along. A false result updates the tab and ends the
    // command without a re-check.
    if (!DeleteOneMessage(main, account, data.MsgNum, data.UID)) {
      ui.UpdateAccountTab(account, false);
      return false;
    }
  } catch (const std::exception& e) {
    ReportAccountError(main, account, "Delete Error:", main.Settings.NoError, e.what());
    ui.UpdateAccountTab(account, false);
    return false;
  }
  ui.UpdateAccountTab(account, true);
  RecheckAndShow(main, account);
  return true;
}

std::string ReplySubject(const std::string& subject) {
  // Only the first three characters are compared, uppercased. For example, "re[2]: x" is kept as
  // it is, while "Fwd: x" becomes "Re: Fwd: x".
  std::string head = subject.substr(0, 3);
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "RE:" || head == "RE[" ? subject : "Re: " + subject;
}

// Each CR LF, lone CR or lone LF starts a new quoted line, and the output begins with a line
// break. For example, "a\r\nb" becomes "\r\n> a\r\n> b".
std::string QuoteText(const std::string& text) {
  std::string out = "\r\n> ";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r')
      out += "\r\n> ";
    else
      out += text[i];
  }
  return out;
}

void PreviewReply(TPopMain& main, const TPreviewData& data, const std::string& text) {
  StartNewMessage(main, data.Message.ReplyAddress, ReplySubject(data.Message.Subject), QuoteText(text));
}

std::string ProposedSaveName(const std::string& subject) {
  // Only the text after the last colon is used. For example, "Re: Fwd: a/b.txt" gives " a b txt",
  // which trims to "a b txt".
  const size_t colon = subject.rfind(':');
  std::string name = colon == std::string::npos ? subject : subject.substr(colon + 1);
  const std::string replaced = "\"*./<>\\";
  std::string clean;
  for (char c : name) {
    if (replaced.find(c) != std::string::npos) c = ' ';
    // Listed characters become blanks. Control characters and DEL are dropped, while bytes of 0x80
    // and above are kept because of the unsigned comparison.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  }
  clean = TrimBlanks(clean);
  return clean.empty() ? "Message" : clean;
}

std::string TextFileForm(const TPreviewData& data, const std::string& text) {
  std::string out = "From: " + data.Message.From + "\r\nTo: " + data.Message.To +
                    "\r\nSubject: " + data.Message.Subject + "\r\n" + std::string(70, '-') + "\r\n\r\n";
  // ToLfLines brings the text to LF lines first, so each line then ends in exactly one CR LF.
  for (char c : ToLfLines(text)) {
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  return out;
}

const std::string& PartContent(const TPreviewData& data, const TPreviewPart& part) {
  // at throws std::out_of_range when the part's Index lies outside Parts.
  const TMessagePart& p = data.Message.Parts.at(part.Index);
  return p.Attachment ? p.Data : p.Text;
}

std::string ExecutableRefusedText() {
  return Translate(
      "Because of the Security Risk, Tarnwell 1.0 doesn't allow the opening of Executable files.");
}

std::string WritePartTo(const TPreviewData& data, const TPreviewPart& part, TPrivateTempFolder& folder,
                        std::string& error) {
  // A refused part gives an empty path with error set, and nothing is written.
  if (part.Executable) {
    error = ExecutableRefusedText();
    return {};
  }
  return folder.WriteFile(part.Name, PartContent(data, part), &error);
}
