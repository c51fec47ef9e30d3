/*
 * Puts one rule editor on this page's vertical layout, and TakeBack adds it back after another
 * widget borrowed it.
 */
#include "ui/rules/RulesPage.h"

#include <QVBoxLayout>

#include "ui/rules/RulesEditor.h"

TRulesPage::TRulesPage(TPopMain& main, QWidget* parent) : QWidget(parent) {
  setObjectName("tsRules");
  FLayout = new QVBoxLayout(this);
  FEditor = new TRulesEditor(main, this);
  FLayout->addWidget(FEditor);
}

void TRulesPage::TakeBack() {
  if (FEditor->parentWidget() == this) return;
  FLayout->addWidget(FEditor);  // reparents the editor to this page
  // Reparenting hides a widget in Qt, so the editor has to be shown again.
  FEditor->show();
}
