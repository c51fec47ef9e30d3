#include "cli/HeadlessInterface.h"

#include <ostream>

#include "base/TextUtils.h"
#include "state/PopMain.h"

namespace {

// Message texts use CR LF between paragraphs; one line per message reads better here.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

THeadlessInterface::THeadlessInterface(std::ostream& errors) : FErrors(errors) {}

// Texts often carry a server's words: their control characters are shown escaped, so
// they cannot retitle or clear the terminal or fake lines.
void THeadlessInterface::Line(const std::string& text) {
  FErrors << EscapeControls(OneLine(text)) << std::endl;
}

int THeadlessInterface::ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) {
  if (kind != TMsgDlgType::Confirmation) Line(text);
  if (buttons & mbNo) return mrNo;
  if (buttons & mbCancel) return mrCancel;
  return mrOk;
}

void THeadlessInterface::ShowMessageModeless(const std::string& text, TMsgDlgType kind) {
  if (kind == TMsgDlgType::Error || kind == TMsgDlgType::Warning) Line(text);
}

bool THeadlessInterface::AskYesNo(const std::string& caption, const std::string& text) { return false; }

void THeadlessInterface::ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                                     int seconds) {
  if (kind == TBalloonKind::Error || kind == TBalloonKind::Warning) Line(title + " " + text);
}

void THeadlessInterface::ShowConnectionError(int account, const std::string& text) {
  std::string name;
  if (FMain && account >= 1 && account <= FMain->Accounts.Count()) name = FMain->Account(account).Name;
  FConnectionErrors[account] = TrimBlanks(text, kWhiteSpace);
  Line("Connection Error: " + (name.empty() ? "account " + std::to_string(account) : name) + ": " + text);
}

void THeadlessInterface::WorkArea(int& width, int& height) const {
  width = 1024;
  height = 768;
}
