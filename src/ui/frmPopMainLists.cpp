// The lists page ("Allow/Block") and, for now, the autoresponder panel as the content
// of the "Advanced Settings" page.
#include "ui/FrameAutorespond.h"
#include "ui/FrameWhiteBlack.h"
#include "ui/frmPopMain.h"

void TfrmPopMain::CreateListsPages() {
  FListsFrame = new TframeWhiteBlack(FMain);
  FListsFrame->setObjectName("frameWhiteBlack");
  SetPage(pgLists, FListsFrame);
  FAutorespondFrame = new TframeAutorespond(FMain);
  FAutorespondFrame->setObjectName("frameAutorespond");
  SetPage(pgSettings, FAutorespondFrame);
}

void TfrmPopMain::ListsSaved() {
  if (FListsFrame) FListsFrame->ListsSaved();
}

// The memos are reloaded even when the page is not shown, so that it never shows
// stale lists when the user switches to it later.
void TfrmPopMain::ReloadListsPage() {
  if (FListsFrame) FListsFrame->ReloadLists();
}
