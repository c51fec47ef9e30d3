/*
 * Keeps one quick-help tool window per owner and finds it again by its object name among the
 * owner's direct children. Show creates the window on first use, applies the on-top flag, sets the
 * text and places it only while hidden. UpdateIfShown changes the text of a window that is already
 * visible and never creates or shows one.
 */
#include "ui/common/QuickHelpWindow.h"

#include <QLabel>
#include <QRect>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const char* const WindowName = "frmQuickHelp";

QWidget* Find(QWidget* owner) { return owner->findChild<QWidget*>(WindowName, Qt::FindDirectChildrenOnly); }

void SetText(QWidget* window, const QString& title, const QString& text) {
  window->setWindowTitle(title);
  QString shown = text;
  // Texts may end their lines with CR LF; the label shows plain line breaks.
  shown.replace("\r\n", "\n");
  window->findChild<QLabel*>("lblQuickHelp")->setText(shown);
  // The window is resized to fit the new text, so a long text makes it taller.
  window->adjustSize();
}

}  // namespace

namespace QuickHelp {

void Show(QWidget* owner, const QString& title, const QString& text, bool onTop) {
  QWidget* window = Find(owner);
  if (!window) {
    window = new QWidget(owner, Qt::Tool);
    window->setObjectName(WindowName);
    // The window shows without taking the focus away from the owner.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* label = new QLabel(window);
    label->setObjectName("lblQuickHelp");
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(label);
  }
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  SetText(window, title, text);
  // The position is set only when the window is hidden, so a window the user moved stays where
  // they put it.
  if (!window->isVisible()) {
    // In the top right corner of the owner, where it covers the least of the page.
    const QRect frame = owner->frameGeometry();
    // For example, an owner frame whose right edge is at 1200 and a window 460 wide give x = 716.
    window->move(frame.right() - window->width() - 24, frame.top() + 48);
  }
  window->show();
  window->raise();
}

void UpdateIfShown(QWidget* owner, const QString& title, const QString& text) {
  QWidget* window = Find(owner);
  if (window && window->isVisible()) SetText(window, title, text);
}

}  // namespace QuickHelp
