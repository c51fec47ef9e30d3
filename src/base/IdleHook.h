#pragma once
// What a blocking network call runs while it waits, so the program stays responsive:
// pending window events, timers and commands. The user-interface port is one.
class TIdleHook {
 public:
  virtual ~TIdleHook() = default;
  // Called every few tens of milliseconds while a transfer waits.
  virtual void ProcessMessages() = 0;
};
