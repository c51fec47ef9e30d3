/*
 * Releases texts handed out by plug-ins and calls the optional library exports, each only while
 * its pointer is set; ClearEntryPoints nulls them so later calls do nothing.
 */
#include "mail/Plugin.h"

#include <cstdlib>

void TPlugin::FreePChar(char*& P) {
  if (!P) return;
  if (FreePCharProc) {
    FreePCharProc(&P);
    P = nullptr;  // whatever the plug-in did, the host no longer holds the text
  } else {
    std::free(P);
    P = nullptr;
  }
}

std::string TPlugin::TakeText(char*& P) {
  std::string text = P ? std::string(P) : std::string();
  FreePChar(P);
  return text;
}

void TPlugin::Init() {
  if (InitProc) InitProc();
}

void TPlugin::Unload() {
  if (UnloadProc) UnloadProc();
}

void TPlugin::ClearEntryPoints() {
  InitProc = nullptr;
  FreePCharProc = nullptr;
  UnloadProc = nullptr;
}
