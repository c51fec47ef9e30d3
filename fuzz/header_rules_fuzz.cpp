// The header parser with the rule matcher: any message text is parsed, and every kind
// of rule is matched against it without harm. Input: per rule three bytes (area,
// comparison, length of its text) and the text; then the message.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "base/GMimeSupport.h"
#include "filter/RuleMatch.h"
#include "model/CurrentMessage.h"
#include "model/RuleItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGMime();
  fuzz::TInput in(data, size);
  TRuleItems rules;
  const int count = in.Byte() % 5;
  std::string rest;
  for (int i = 0; i < count; ++i) {
    TRuleItem& rule = rules.Add();
    rule.Enabled = true;
    rule.Area = static_cast<RuleArea>(in.Byte() % 8);
    rule.Compare = static_cast<RuleCompare>(in.Byte() % 5);
    const size_t length = in.Byte() % 32;
    for (size_t k = 0; k < length; ++k) rule.Text += static_cast<char>(in.Byte());
  }
  const bool withBody = in.Flag();
  const std::string text = in.Rest();

  TCurrentMessage message;
  message.LoadText(text, withBody);
  try {
    message.ParseHeader();
  } catch (const std::exception&) {
    return 0;  // an unreadable header is reported by the check, not a fault
  }
  (void)message.HeaderText();
  (void)message.BodyText();
  TRuleMatcher matcher(message);
  for (int i = 0; i < rules.Count(); ++i) (void)matcher.Matches(rules.Items(i));
  return 0;
}
