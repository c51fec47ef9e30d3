#pragma once
// Start-up and shut-down of the application state: the steps the main window (or a
// test) runs when the program starts and when it ends.
class TPopMain;

// Builds the whole application state at start, in its fixed order, and performs the
// command line's ACTION switches at the end. main.Run.Params must be set first.
// With mailClientLater, settings that name no mail client get the desktop's default
// only from LookUpDesktopMailClient, which the caller runs once the window is on
// screen: the lookup starts xdg-mime, a shell script of dozens of processes that took
// most of a start-up's time. ACTION switches still find it looked up. True when the
// lookup is left to the caller.
bool FormCreate(TPopMain& main, bool mailClientLater = false);
// Settings.Program from the desktop's default mail client when the settings file names
// none and none was looked up yet (what loading the options does without
// mailClientLater).
void LookUpDesktopMailClient(TPopMain& main);
// Releases the state in its fixed order when the main window goes.
void FormDestroy(TPopMain& main);
// The saves of every way out of the program: window layout, then viewed keys.
void SaveOnExit(TPopMain& main);
