// The INI file: any text loads without harm, what it writes reads back as the same
// file, and a value written with WriteString reads back as written (line breaks become
// blanks, as documented). Input: a byte choosing the key, the value, a NUL byte, a file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "base/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInput in(data, size);
  const int keyChoice = in.Byte() % 3;
  const std::string rest = in.Rest();
  const size_t nul = rest.find('\0');
  const std::string value = rest.substr(0, nul);
  const std::string file = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

  // Load, write, load again: the second text is the first.
  TIniFile ini;
  ini.SetText(file);
  const std::string once = ini.Text();
  TIniFile again;
  again.SetText(once);
  if (again.Text() != once) std::abort();

  // A value round-trips through the file text, over whatever the file held.
  const char* keys[] = {"Text", "Name", "Server"};
  const char* key = keys[keyChoice];
  again.WriteString("Rule1", key, value);
  again.WriteString("Rule1", "After", "kept");
  TIniFile back;
  back.SetText(again.Text());
  std::string expected = value;
  for (char& c : expected)
    if (c == '\r' || c == '\n') c = ' ';
  if (back.ReadString("Rule1", key, "\x01missing") != expected) std::abort();
  if (back.ReadString("Rule1", "After", "") != "kept") std::abort();
  return 0;
}
