#include "app/PopMain.h"

#include "app/Language.h"
#include "mail/Plugins.h"

TPopMain::TPopMain(TUserInterface& ui) : UI(ui) {
  CreateProtocolList(*this);
  Language().Settings = &Settings;  // Translate reads the active language from here
}

TPopMain::~TPopMain() {
  if (Language().Settings == &Settings) Language().Settings = nullptr;
}
