#include "app/PopMain.h"

TPopMain::TPopMain(TUserInterface& ui) : UI(ui) {}

TPopMain::~TPopMain() = default;
