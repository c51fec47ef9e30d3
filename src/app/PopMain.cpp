#include "app/PopMain.h"

#include "mail/Plugins.h"

TPopMain::TPopMain(TUserInterface& ui) : UI(ui) { CreateProtocolList(*this); }

TPopMain::~TPopMain() = default;
