/*
 * Builds, checks and writes or removes the login autostart desktop entry under the XDG config
 * folder. AutostartFileName gives the one path the other functions share, and AutostartEnabled
 * only tests that a regular file lies there. SetAutostart composes the text through
 * AutostartEntry, whose Exec line is made of ExecArgument-quoted words, and rewrites the file only
 * when its content differs.
 */
#include "platform/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/FileLayer.h"

namespace fs = std::filesystem;

namespace {

std::string ConfigHome() {
  const char* value = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored; with HOME unset as well the result is "/.config".
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

// One argument of an Exec key: quoted when it holds anything but plain characters,
// with '"', '`', '$' and '\' escaped inside the quotes; '%' doubled (field codes).
std::string ExecArgument(const std::string& arg) {
  std::string escaped;
  // An empty argument is quoted so that it stays one argument ("").
  bool quote = arg.empty();
  for (char c : arg) {
    if (c == '%') {
      escaped += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      escaped += '\\';
      quote = true;
    }
    if (c == ' ' || c == '\t' || c == '\'' || c == '>' || c == '<' || c == '~' || c == '|' || c == '&' ||
        c == ';' || c == '*' || c == '?' || c == '#' || c == '(' || c == ')' || c == '=')
      quote = true;
    escaped += c;
  }
  // Inside a string value of a desktop entry a backslash is itself escaped once more.
  std::string value;
  // Example: a b$ escapes to a b\$, is quoted to "a b\$" for the blank, then becomes "a b\\$" in
  // the file; 50% becomes 50%% and stays unquoted.
  for (char c : quote ? "\"" + escaped + "\"" : escaped) {
    if (c == '\\') value += '\\';
    if (c == '\n' || c == '\r') continue;  // a line break would end the key
    value += c;
  }
  return value;
}

}  // namespace

std::string AutostartFileName() { return ConfigHome() + "/autostart/tarnwell.desktop"; }

bool AutostartEnabled() {
  std::error_code ec;
  return fs::is_regular_file(AutostartFileName(), ec);
}

std::string AutostartEntry(const std::string& program, const std::vector<std::string>& args) {
  std::string exec = ExecArgument(program);
  for (const std::string& arg : args) exec += " " + ExecArgument(arg);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tarnwell\n"
         "Comment=Watch POP3 mailboxes from the tray and fight spam on the server\n"
         "Exec=" +
         exec +
         "\n"
         "Icon=tarnwell\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool SetAutostart(bool enabled, const std::string& program, const std::vector<std::string>& args,
                  std::string* error) {
  const std::string file = AutostartFileName();
  std::error_code ec;
  if (!enabled) {
    // remove returns false with no error when no file was there, so a missing entry also counts as
    // success.
    if (fs::remove(file, ec) || !ec) return true;
    if (error) *error = file + ": " + ec.message();
    return false;
  }
  const std::string entry = AutostartEntry(program, args);
  std::string existing;
  // An unreadable file is written anew; an equal one is left as it is.
  if (ReadWholeFile(file, existing) && existing == entry) return true;
  fs::create_directories(fs::path(file).parent_path(), ec);
  if (ec) {
    if (error) *error = fs::path(file).parent_path().string() + ": " + ec.message();
    return false;
  }
  return WriteFileAtomic(file, entry, false, error);
}
