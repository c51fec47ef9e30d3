/*
 * Converts a listed size to kilobytes and picks header, top lines or whole message from the
 * GetBody settings.
 */
#include "check/RetrievalChoice.h"

#include "model/Settings.h"

// For example, 2048 bytes gives 3 and 0 gives 1.
int32_t SizeInKB(int32_t bytes) { return bytes < 0 ? 1 : bytes / 1024 + 1; }

TRetrieval ChooseRetrieval(const TSettings& s, int32_t sizeKB) {
  if (!s.GetBody) return {TRetrieveKind::Header, 0};
  if (s.GetBodySize > 0 && sizeKB <= s.GetBodySize) return {TRetrieveKind::Raw, 0};
  if (s.GetBodyLines > 0) return {TRetrieveKind::Top, s.GetBodyLines};
  if (s.GetBodySize == 0) return {TRetrieveKind::Raw, 0};
  return {TRetrieveKind::Header, 0};
}
