#pragma once
// TPlugin: the base of every plug-in object (notification and protocol plug-ins,
// and the built-in POP3 protocol). Holds the library handle and the common exports.
#include <cstdint>
#include <string>

#include "tarnwell_plugin.h"

class TPlugin {
 public:
  virtual ~TPlugin() = default;

  uint8_t PluginType = 0;                    // 0 = notification plug-in, 1 = protocol plug-in
  std::string PluginName;                    // display name
  std::string PluginDLLName;                 // library file name inside "plugins/"
  void* DLLHandle = nullptr;                 // dlopen handle; nullptr when none was loaded
  bool PluginEnabled = false;                // the plug-in is switched on
  tw_init_fn InitProc = nullptr;             // export "Init", or nullptr
  tw_free_pchar_fn FreePCharProc = nullptr;  // export "FreePChar", or nullptr
  tw_unload_fn UnloadProc = nullptr;         // export "Unload", or nullptr

  // Releases a text handed out by this object through an out Text, once: through
  // the plug-in's "FreePChar" when it has one, otherwise with the host allocator
  // (free). P is nullptr afterwards. A nullptr P is left alone.
  void FreePChar(char*& P);
  // Copies a handed-out text into a string and releases it with FreePChar.
  std::string TakeText(char*& P);
  // Calls "Init" / "Unload" when the library exports them.
  void Init();
  void Unload();
  // Sets every entry point to nullptr (the library is gone).
  virtual void ClearEntryPoints();
};

// A text a plug-in object hands out through an out parameter, released through that
// object exactly once: by Take or Release, or when the holder goes out of scope
// (an exception included).
class TPluginText {
 public:
  explicit TPluginText(TPlugin& owner) : FOwner(owner) {}
  ~TPluginText() { FOwner.FreePChar(FText); }
  TPluginText(const TPluginText&) = delete;
  TPluginText& operator=(const TPluginText&) = delete;

  // The out parameter to hand to the plug-in call.
  char*& Out() { return FText; }
  // Copies the text (empty when none) and releases it.
  std::string Take() { return FOwner.TakeText(FText); }
  // Releases the text unread.
  void Release() { FOwner.FreePChar(FText); }

 private:
  TPlugin& FOwner;
  char* FText = nullptr;
};
