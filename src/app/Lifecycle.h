#pragma once
// Start-up and shut-down of the application state: the steps the main window (or a
// test) runs when the program starts and when it ends.
class TPopMain;

// Builds the whole application state at start, in its fixed order, and performs the
// command line's ACTION switches at the end. main.Run.Params must be set first.
void FormCreate(TPopMain& main);
// Releases the state in its fixed order when the main window goes.
void FormDestroy(TPopMain& main);
// The saves of every way out of the program: window layout, then viewed keys.
void SaveOnExit(TPopMain& main);
