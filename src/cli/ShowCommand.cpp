#include "cli/ShowCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "base/TextUtils.h"
#include "cli/CheckLoader.h"
#include "cli/HeadlessInterface.h"
#include "cli/TerminalText.h"
#include "commands/PreviewCommands.h"
#include "platform/AttachmentSafety.h"
#include "platform/DesktopFiles.h"
#include "platform/PrivateTempFolder.h"
#include "state/PopMain.h"

const char* const ShowUsage =
    "  tarnwell-cli show [DATAFOLDER] --account N --msg M [--raw] [--parts] [--save-parts DIR]\n"
    "  tarnwell-cli show --junk FILE [--raw] [--parts] [--save-parts DIR]\n"
    "Prints message M of account N as the preview shows it, fetched from the server without\n"
    "removing it, or an archived junk file. --raw prints the message's source, --parts lists\n"
    "its parts, --save-parts writes the parts that are not executable into DIR.\n";

namespace {

struct TShowOptions {
  std::string DataFolder;
  int Account = 0;
  int Msg = 0;
  std::string JunkFile;
  bool Raw = false;
  bool Parts = false;
  std::string SaveDir;
};

bool ParseNumber(const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end || v < 1 || v > 1000000000) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseArgs(const std::vector<std::string>& args, TShowOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--account" && hasValue) {
      if (!ParseNumber(args[++i], o.Account)) return false;
    } else if (a == "--msg" && hasValue) {
      if (!ParseNumber(args[++i], o.Msg)) return false;
    } else if (a == "--junk" && hasValue) {
      o.JunkFile = args[++i];
    } else if (a == "--save-parts" && hasValue) {
      o.SaveDir = args[++i];
    } else if (a == "--raw") {
      o.Raw = true;
    } else if (a == "--parts") {
      o.Parts = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.DataFolder.empty()) {
      o.DataFolder = a;
    } else {
      return false;
    }
  }
  if (!o.JunkFile.empty()) return o.Account == 0 && o.Msg == 0 && o.DataFolder.empty();
  return o.Account > 0 && o.Msg > 0;
}

// terminal: out is a terminal, where the raw text is shown with its control characters
// blanked; into a pipe or a file it goes byte for byte.
void PrintMessage(const TPreviewData& data, const TShowOptions& o, bool terminal, std::ostream& out) {
  if (o.Raw) {
    const std::string text = ToLfLines(data.RawText);
    out << (terminal ? Printable(text, true) : text);
    if (!data.RawText.empty() && data.RawText.back() != '\n') out << "\n";
  } else {
    const TParsedMessage& m = data.Message;
    out << "From: " << Printable(m.From) << "\n";
    out << "To: " << Printable(m.To) << "\n";
    if (!m.CC.empty()) out << "CC: " << Printable(m.CC) << "\n";
    out << "Date: " << Printable(m.DateText) << "\n";
    out << "Subject: " << Printable(m.Subject) << "\n";
    if (m.HasXMailer && !m.XMailer.empty()) out << "X-Mailer: " << Printable(m.XMailer) << "\n";
    out << "\n" << Printable(data.BodyText, true);
    if (!data.BodyText.empty() && data.BodyText.back() != '\n') out << "\n";
  }
  if (o.Parts) {
    out << "\nParts:\n";
    for (const TPreviewPart& p : data.Parts)
      out << "  " << p.Index << "\t" << Printable(p.Name) << "\t"
          << (p.MediaType.empty() ? "-" : Printable(p.MediaType)) << "\t" << p.Size << "\t"
          << (p.Executable ? "executable" : "-") << "\n";
  }
}

// The files the parts are saved in: each under its safe name when that is free, else
// numbered as the preview numbers the files it opens ("a.txt", "a1.txt", "a2.txt", ...).
// The names written so far and the next number of each name are remembered, so a
// message of many parts of one name costs one try per part, not one per earlier part;
// a file that was in the folder before is passed over when creating it fails.
class TPartFiles {
 public:
  explicit TPartFiles(const std::string& dir) : FDir(dir.empty() || dir.back() == '/' ? dir : dir + '/') {}

  // Writes data as a new private file named after name; its path, or empty with error set.
  std::string Write(const std::string& name, const std::string& data, std::string& error) {
    const std::string base = SafeBaseName(SafeAttachmentName(name));
    const size_t dot = base.rfind('.');
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string stem = hasExt ? base.substr(0, dot) : base;
    const std::string ext = hasExt ? base.substr(dot) : "";
    for (unsigned long& next = FNext[base];; ++next) {
      const std::string file = stem + (next == 0 ? "" : std::to_string(next)) + ext;
      if (FTaken.count(file)) continue;
      const std::string path = FDir + file;
      FTaken.insert(file);
      if (WriteNewPrivateFile(path, data, &error)) {
        ++next;
        return path;
      }
      // Anything but a name already there (a file or a link) is a real failure.
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) return {};
    }
  }

 private:
  std::string FDir;
  std::unordered_set<std::string> FTaken;                // names written or found in the folder
  std::unordered_map<std::string, unsigned long> FNext;  // by safe name: the next number to try
};

// Writes every part that is not executable into dir under a safe, unique name.
bool SaveParts(const TPreviewData& data, const std::string& dir, std::ostream& out, std::ostream& err) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(dir.c_str(), W_OK | X_OK) != 0) {
    err << "tarnwell-cli: cannot write into " << dir << "\n";
    return false;
  }
  TPartFiles files(dir);
  bool ok = true;
  for (const TPreviewPart& p : data.Parts) {
    if (p.Executable) {
      out << "refused (executable): " << Printable(p.Name) << "\n";
      continue;
    }
    std::string error;
    const std::string path = files.Write(p.Name, PartContent(data, p), error);
    if (path.empty()) {
      err << "tarnwell-cli: " << Printable(error) << "\n";
      ok = false;
      continue;
    }
    out << Printable(path) << "\n";
  }
  return ok;
}

}  // namespace

int ShowCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  TShowOptions o;
  if (!ParseArgs(args, o)) {
    err << "Usage:\n" << ShowUsage;
    return 2;
  }
  std::error_code ec;
  if (!o.DataFolder.empty() && !std::filesystem::is_directory(o.DataFolder, ec)) {
    err << "tarnwell-cli: the data folder " << o.DataFolder << " does not exist\n";
    return 2;
  }
  TPreviewData data;
  if (!o.JunkFile.empty()) {
    std::string error;
    if (!PreviewMessageFile(o.JunkFile, data, error)) {
      err << "tarnwell-cli: " << EscapeControls(error) << "\n";
      return 1;
    }
  } else {
    THeadlessInterface ui(err);
    TPopMain main(ui);
    ui.SetMain(&main);
    if (!o.DataFolder.empty()) main.Run.Params.push_back(o.DataFolder);
    try {
      LoadForCheck(main);
    } catch (const std::exception& e) {
      err << "tarnwell-cli: cannot load the data folder: " << EscapeControls(e.what()) << "\n";
      return 1;
    }
    TPreviewView view;
    if (PreviewServerMessage(main, o.Account, o.Msg, view, data) != TPreviewStatus::Shown) return 1;
  }
  PrintMessage(data, o, terminal, out);
  if (!o.SaveDir.empty() && !SaveParts(data, o.SaveDir, out, err)) return 1;
  out.flush();
  return 0;
}
