#pragma once
// Small helpers around GMime: one-time initialisation and owned C strings.
#include <string>

// Initialises GMime once per process (safe to call often).
void EnsureGMime();

// Takes a g_malloc'ed string, returns it as std::string and frees it; "" for NULL.
std::string TakeGString(char* text);
