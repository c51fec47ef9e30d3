// The POP3 client over a scripted byte stream: the input is everything the server
// says; the client connects (with any TLS choice) and runs a sequence of operations
// chosen by the input. Nothing may crash, and the password never goes out in clear
// text where the TLS choice forbids it. Input: the TLS choice, whether the server gave
// a TLS login before, eight operation bytes, then the server's bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "ScriptedStream.h"
#include "mail/ConnectionError.h"
#include "mail/PluginPOP3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInput in(data, size);
  const auto security = static_cast<TPop3Security>(in.Byte() % 4);
  const bool seenBefore = in.Flag();
  uint8_t ops[8];
  for (uint8_t& op : ops) op = in.Byte();
  const std::string server = in.Rest();

  TPluginPOP3 pop3;
  pop3.Security = security;
  pop3.TlsSeenBefore = seenBefore;
  testsupport::TScriptedStream* stream = nullptr;
  pop3.StreamFactory = [&] {
    auto s = std::make_unique<testsupport::TScriptedStream>(server);
    stream = s.get();
    return s;
  };
  try {
    pop3.Connect("mail.example", 110, "POP3", "alice", "secret", 1000);
  } catch (const EConnectionError&) {}
  // The password leaves only over TLS unless plain text is allowed.
  const bool plainAllowed =
      security == TPop3Security::Off || (security == TPop3Security::Auto && !seenBefore);
  if (stream && stream->WrittenPlain.find("PASS ") != std::string::npos && !plainAllowed) std::abort();

  for (uint8_t op : ops) {
    const int n = op >> 3;
    char* text = nullptr;
    try {
      switch (op & 7) {
        case 0: pop3.CheckMessages(); break;
        case 1: pop3.RetrieveHeader(n, text); break;
        case 2: pop3.RetrieveRaw(n, text); break;
        case 3: pop3.RetrieveTop(n, op & 3, text); break;
        case 4: pop3.RetrieveMsgSize(n); break;
        case 5: pop3.UIDL(text, n == 0 ? -1 : n); break;
        case 6: pop3.Delete(n); break;
        case 7: pop3.Disconnect(); break;
      }
    } catch (const EConnectionError&) {}
    pop3.TakeText(text);
  }
  pop3.Disconnect();
  return 0;
}
