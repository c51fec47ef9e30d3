#pragma once
// Which action code a mouse gesture on the tray icon performs.
struct TSettings;

enum class TTrayGesture { Left, Right, Middle, Double };

// The action code for a gesture, or -1 when the gesture is swallowed: the first
// left click after a double click (doubleClicked is cleared then). With Shift
// held the Shift settings apply, and a double click uses "Left".
int TrayGestureAction(const TSettings& settings, TTrayGesture gesture, bool shift, bool& doubleClicked);
