// The lists page ("Allow/Block") and the autoresponder panel, which the options tree of
// the "Advanced Settings" page shows.
#include <QCursor>
#include <QToolTip>

#include "commands/HelpCommand.h"
#include "ui/common/QtText.h"
#include "model/Language.h"
#include "ui/lists/AddressBookForm.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/common/QuickHelpWindow.h"
#include "ui/window/frmPopMain.h"

void TfrmPopMain::CreateListsPages() {
  FListsFrame = new TframeWhiteBlack(FMain);
  FListsFrame->setObjectName("frameWhiteBlack");
  SetPage(pgLists, FListsFrame);
  FAutorespondFrame = new TframeAutorespond(FMain);
  FAutorespondFrame->setObjectName("frameAutorespond");
  CreateOptionsPage();  // the autoresponder panel is entry 6 of its tree

  // "Import Address Book": the wizard, shown modally and released.
  connect(FListsFrame, &TframeWhiteBlack::addressBookClicked, this, [this] {
    TAddressBookForm form(FMain, this);
    form.exec();
  });
  // "&Help": the help page of the lists (the topic of this page).
  connect(FListsFrame, &TframeWhiteBlack::helpClicked, this, [this] { HelpCommand(FMain, "::/contact.htm"); });
  // "Quick Help": what the two lists do; a press into a memo shows that list's own text.
  connect(FListsFrame, &TframeWhiteBlack::quickHelpClicked, this, [this] {
    QuickHelp::Show(this, Tr("Quick Help"), FListsFrame->QuickHelpText(), FMain.Settings.OnTop);
  });
  connect(FListsFrame, &TframeWhiteBlack::memoPressed, this, [this](const QString& hint) {
    QToolTip::showText(QCursor::pos(), hint, FListsFrame);
    QuickHelp::UpdateIfShown(this, Tr("Quick Help"), hint);
  });
}

// The memos are reloaded even when the page is not shown, so that it never shows
// stale lists when the user switches to it later.
void TfrmPopMain::ReloadListsPage() {
  if (!FListsFrame) return;
  FListsFrame->ReloadLists();
  if (!FMain.ListsChanged) FListsFrame->ListsSaved();
}
