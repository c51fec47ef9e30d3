#pragma once
// The Help buttons and F1: a page of the program's own help in the browser.
#include <string>

class TPopMain;

// Opens topic (a page such as "rules.html" or "::/rules.htm"; empty for the contents)
// of the help beside the program. Missing help pages are reported with "HTML Help not
// installed."; false then, and when the browser could not be started.
bool HelpCommand(TPopMain& main, const std::string& topic = "");
