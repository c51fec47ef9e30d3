/*
 * Builds the page's mail tool bar, its Spam drop-down and the list's context menu from a
 * TToolbarLayout held in FLayout. The constructor empties the tool bar, keeping the widget action
 * that holds btnSpam, and applies the default layout; Load replaces it with the layout read from a
 * file. Apply looks each layout name up with Command and adds the page's existing actions, so
 * commands are shared and only separators are created and deleted. Customize opens the dialog and
 * on OK applies and saves its result; Save writes only once the dialog has been opened and a file
 * name is known.
 */
#include "ui/messages/MailCustomizer.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "model/Language.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"
#include "ui/messages/CustomizeDialog.h"
#include "ui/messages/MessageListPage.h"

TMailCustomizer::TMailCustomizer(TMessageListPage* page) : QObject(page), FPage(page) {
  actCustomize = new QAction(TranslateQ("&Customize..."), page);
  actCustomize->setObjectName("actCustomize");
  // The English caption is kept in the action's data, and adding the action to the page puts it in
  // the page's action list, so the page's TranslatePage can retranslate it.
  actCustomize->setData(QString("&Customize..."));
  page->addAction(actCustomize);
  connect(actCustomize, &QAction::triggered, this, &TMailCustomizer::Customize);
  // The tool bar's "&Spam" item is a widget: its action is kept to add it again (deleting
  // it would delete the button); the bar's other items of its own go.
  for (QAction* a : page->MailToolBar->actions()) {
    // The widget action wrapping btnSpam is remembered in FSpamItem so Apply can put the button
    // back later.
    auto* item = qobject_cast<QWidgetAction*>(a);
    if (item && item->defaultWidget() == page->btnSpam) FSpamItem = item;
    page->MailToolBar->removeAction(a);
    // Actions the bar created for itself are deleted, while the page's own actions are only
    // removed, since the menus and the layout reuse them.
    if (a != FSpamItem && a->parent() == page->MailToolBar) a->deleteLater();
  }
  // When no widget action holding btnSpam was on the bar, a new one is made to wrap the button.
  if (!FSpamItem) {
    FSpamItem = new QWidgetAction(page->MailToolBar);
    FSpamItem->setDefaultWidget(page->btnSpam);
  }
  FSpamItem->setObjectName("actSpamItem");
  page->MailToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(page->MailToolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu;
    menu.addAction(actCustomize);
    menu.exec(FPage->MailToolBar->mapToGlobal(pos));
  });
  // The default layout is shown until Load reads a saved one.
  Apply(DefaultToolbarLayout());
}

// Maps a layout name to an action: "actSpam" gives the Spam widget action, names starting with
// "mnu" give the sub-menu of mnuMail with that object name, and any other name is looked up among
// the page's actions; an unknown name gives null and is skipped by its callers.
QAction* TMailCustomizer::Command(const std::string& name) const {
  if (name == "actSpam") return FSpamItem;
  const QString n = QString::fromStdString(name);
  // rfind with position 0 tests only whether the name starts with "mnu".
  if (name.rfind("mnu", 0) == 0) {
    QMenu* sub = FPage->mnuMail->findChild<QMenu*>(n);
    return sub ? sub->menuAction() : nullptr;
  }
  for (QAction* a : FPage->actions())
    if (a->objectName() == n) return a;
  return nullptr;
}

void TMailCustomizer::Apply(const TToolbarLayout& layout) {
  // Stored first because RebuildSpamMenu and Save read FLayout rather than the argument.
  FLayout = layout;
  QToolBar* bar = FPage->MailToolBar;
  for (QAction* a : bar->actions()) {
    bar->removeAction(a);
    // Only separators the bar owns are deleted, since Apply creates them again; command actions
    // are shared and are kept.
    if (a->isSeparator() && a->parent() == bar) a->deleteLater();
  }
  for (const std::string& name : layout.ToolBar) {
    if (name == LayoutSeparator) {
      bar->addSeparator();
    } else if (QAction* a = Command(name)) {
      // Made visible because some of these actions start hidden (the Spam item and the sub-menus),
      // and a layout that names them should show them.
      a->setVisible(true);
      bar->addAction(a);
    }
  }
  const Qt::ToolButtonStyle style =
      layout.ShowCaptions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
  bar->setToolButtonStyle(style);
  FPage->btnSpam->setToolButtonStyle(style);
  RebuildSpamMenu();

  QMenu* menu = FPage->mnuMail;
  for (QAction* a : menu->actions()) {
    menu->removeAction(a);
    if (a->isSeparator() && a->parent() == menu) a->deleteLater();
  }
  for (const std::string& name : layout.ListMenu) {
    if (name == LayoutSeparator) {
      menu->addSeparator();
    } else if (QAction* a = Command(name)) {
      a->setVisible(true);
      menu->addAction(a);
    }
  }
  // Customize is always appended after a separator, so the dialog stays reachable even when the
  // layout leaves the menu empty.
  menu->addSeparator();
  menu->addAction(actCustomize);
}

void TMailCustomizer::RebuildSpamMenu() {
  QMenu* drop = FPage->mnuSpamDrop;
  for (QAction* a : drop->actions()) {
    drop->removeAction(a);
    if (a->isSeparator() && a->parent() == drop) a->deleteLater();
  }
  // The entries come from SpamMenuEntries applied to FLayout, so this must run after FLayout is
  // set.
  for (const std::string& name : SpamMenuEntries(FLayout)) {
    if (name == LayoutSeparator)
      drop->addSeparator();
    else if (QAction* a = Command(name))
      drop->addAction(a);
  }
}

void TMailCustomizer::Load(const QString& fileName) {
  FFileName = fileName;
  TToolbarLayout layout;
  ReadToolbarLayout(fileName.toStdString(), layout);  // damaged or missing: the first layout
  Apply(layout);
}

void TMailCustomizer::Customize() {
  // Set even if the dialog is cancelled; from then on Save writes the file.
  FOpened = true;
  auto caption = [this](const std::string& name) -> QString {
    if (name == LayoutSeparator) return "----------";
    // For the Spam entry the page's actSpam gives the caption, since Command returns the widget
    // action instead.
    QAction* a = name == "actSpam" ? FPage->actSpam : Command(name);
    // The caption without its accelerator marks ("&&" stays one "&").
    QString text = a ? a->text() : QString::fromStdString(name);
    // Doubled ampersands are parked on a placeholder character while single ones are removed.
    // Example: "Save && E&xit" becomes "Save & Exit".
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
  };
  TCustomizeDialog dialog(FLayout, caption, FPage->window());
  TranslateForm(&dialog);
  // Cancel leaves the bars and the file as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  Apply(dialog.Result());
  Save();
}

bool TMailCustomizer::Save() {
  // Before the dialog has been opened, or without a file name, nothing is written and this counts
  // as success.
  if (!FOpened || FFileName.isEmpty()) return true;
  std::string error;
  if (WriteToolbarLayout(FFileName.toStdString(), FLayout, &error)) return true;
  ::ShowMessageDlg(error, TMsgDlgType::Error, mbOK, 0, FPage->window());
  return false;
}
