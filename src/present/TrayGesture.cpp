/*
 * Maps a tray gesture and the Shift state to the configured action code. The exception is a left
 * click while doubleClicked is set, which returns -1 and clears the flag.
 */
#include "present/TrayGesture.h"

#include "model/Settings.h"

int TrayGestureAction(const TSettings& s, TTrayGesture gesture, bool shift, bool& doubleClicked) {
  int code = 0;
  switch (gesture) {
    case TTrayGesture::Left: code = shift ? s.ShiftLeft : s.Left; break;
    case TTrayGesture::Right: code = shift ? s.ShiftRight : s.Right; break;
    case TTrayGesture::Middle: code = shift ? s.ShiftMiddle : s.Middle; break;
    case TTrayGesture::Double: code = shift ? s.Left : s.Double; break;
  }
  if (gesture == TTrayGesture::Left && doubleClicked) {
    doubleClicked = false;
    return -1;
  }
  return code;
}
