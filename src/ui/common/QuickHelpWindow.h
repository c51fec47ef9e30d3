#pragma once
// The quick help: a small tool window beside the main window that shows a short text
// about the page or the field the user points at. It never takes the focus, so typing
// goes on where it was; it stays on top with the main window when "OnTop" is set.
#include <QString>

class QWidget;

namespace QuickHelp {

// Shows text under title in the quick-help window of owner, creating it when needed.
void Show(QWidget* owner, const QString& title, const QString& text, bool onTop);
// Replaces the text when the quick-help window of owner is showing; otherwise nothing.
void UpdateIfShown(QWidget* owner, const QString& title, const QString& text);

}  // namespace QuickHelp
