// The lists page ("Allow/Block") and the autoresponder panel, which the options tree of
// the "Advanced Settings" page shows.
#include "ui/FrameAutorespond.h"
#include "ui/FrameWhiteBlack.h"
#include "ui/frmPopMain.h"

void TfrmPopMain::CreateListsPages() {
  FListsFrame = new TframeWhiteBlack(FMain);
  FListsFrame->setObjectName("frameWhiteBlack");
  SetPage(pgLists, FListsFrame);
  FAutorespondFrame = new TframeAutorespond(FMain);
  FAutorespondFrame->setObjectName("frameAutorespond");
  CreateOptionsPage();  // the autoresponder panel is entry 6 of its tree
}

void TfrmPopMain::ListsSaved() {
  if (FListsFrame) FListsFrame->ListsSaved();
}

// The memos are reloaded even when the page is not shown, so that it never shows
// stale lists when the user switches to it later.
void TfrmPopMain::ReloadListsPage() {
  if (FListsFrame) FListsFrame->ReloadLists();
}
