#include "ui/options/HotKeyEdit.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "model/Language.h"
#include "ui/options/HotKeyMap.h"

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);  // typed keys are recorded, never inserted as text
  ShowValue();
}

void THotKeyEdit::SetValue(int32_t value) {
  FValue = value;
  ShowValue();
}

void THotKeyEdit::SetRefused(bool refused) {
  FRefused = refused;
  // A refused combination is drawn in red: another program owns it.
  setStyleSheet(refused ? "QLineEdit { color: #c00000; }" : "");
  ShowValue();
}

void THotKeyEdit::ShowValue() {
  const QKeyCombination combination = HotKeyToQt(FValue);
  QString text = FValue == 0 || combination.key() == Qt::Key_unknown
                     ? QString::fromStdString(Translate("None"))
                     : QKeySequence(combination).toString(QKeySequence::NativeText);
  if (FRefused) text += "  (" + QString::fromStdString(Translate("in use")) + ")";
  setText(text);
}

bool THotKeyEdit::event(QEvent* event) {
  // Tab and Backtab are keys to record here, not a move of the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_AltGr || key == Qt::Key_unknown)
    return;  // a modifier alone: wait for the key
  const Qt::KeyboardModifiers plain = mods & ~Qt::KeypadModifier;
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain == Qt::NoModifier) {
    FValue = 0;
  } else {
    const int32_t value = HotKeyFromQt(QKeyCombination(mods, static_cast<Qt::Key>(key)));
    if (value == 0) return;
    FValue = value;
  }
  FRefused = false;
  setStyleSheet("");
  ShowValue();
  emit ValueChanged(FValue);
}
