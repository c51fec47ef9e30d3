/*
 * Wraps GMime start-up so that g_mime_init runs once per process, and turns GLib-allocated strings
 * into std::string.
 */
#include "base/GMimeSupport.h"

#include <gmime/gmime.h>

#include <mutex>

void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string TakeGString(char* text) {
  if (!text) return {};
  std::string result(text);
  g_free(text);
  return result;
}
