// The preview's MIME parser: any message text is parsed (whole or header only), its
// body text composed and its parts named without harm.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "base/GMimeSupport.h"
#include "model/ParsedMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGMime();
  fuzz::TInput in(data, size);
  const bool headerOnly = in.Flag();
  const int topLines = in.Byte() % 4;
  const std::string text = in.Rest();
  TParsedMessage message;
  std::string error;
  if (!ParseMessage(message, text, headerOnly, {}, &error)) return 0;
  (void)ComposeBodyText(message, text, topLines);
  for (size_t i = 0; i < message.Parts.size(); ++i) (void)AttachmentIcon(PartDisplayName(message, i));
  (void)ToLfLines(text);
  return 0;
}
