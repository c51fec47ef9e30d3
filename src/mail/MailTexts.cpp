/*
 * Hands every text back unchanged; Main is not read.
 */
#include "mail/MailTexts.h"

std::string MailText(TPopMain& Main, const std::string& Text) { return Text; }
