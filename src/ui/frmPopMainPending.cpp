// Placeholders for main-window operations that the accounts page owns; its developer
// replaces them with the real ones in the page's own file and deletes them here.
#include "ui/frmPopMain.h"

void TfrmPopMain::ImportAccounts() {}
void TfrmPopMain::RunAccountWizard() {}
