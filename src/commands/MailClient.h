#pragma once
// Handing the user over to the mail client: starting it, opening a new message,
// and the new-mail notice (sound, and the window with ShowForm).
#include <string>

class TPopMain;

// The command that starts the mail client for account n (from 1; 0 or less for
// none): the account's own MailProgram, else the Program option.
std::string MailClientCommand(const TPopMain& main, int account);
// Starts the mail client; without a command the error "No E-Mail Client
// specified" is shown and the result is false. True when it started.
bool RunMailClient(TPopMain& main, int account);
// Opens a new message to to with subject and body: through the compose
// facility with UseMAPI, otherwise through a "mailto:" link.
void StartNewMessage(TPopMain& main, const std::string& to, const std::string& subject,
                     const std::string& body);
// "Shortcut to &E-Mail Client": the client of the first account with mail (window
// hidden or not on the messages page) or of the selected tab's account; closes the
// pop-up, hides the window when the client started, marks all mail viewed.
void actStartProgramExecute(TPopMain& main);
// "New": an empty new message, then the window goes to the tray.
void actNewMailExecute(TPopMain& main);
// The sound for new mail in account n: the rule's sound, the account's, or the
// default; empty when there is nothing to announce or sounds are suspended.
std::string NewMailSound(const TPopMain& main, int account);
// After a check found new mail: plays the sound, shows the messages page with
// ShowForm, and marks the rule sound as chosen.
void NotifyNewMail(TPopMain& main, int account);
