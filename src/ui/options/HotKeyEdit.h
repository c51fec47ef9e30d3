#pragma once
// THotKeyEdit: a field that records one key combination typed into it (as the hot-key
// field of the Hot-Keys page). Backspace or Delete alone clears it. The value is the
// stored 16-bit form of HotKeyMap.h; a key without a virtual key code is not taken.
#include <QLineEdit>
#include <cstdint>

class THotKeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);

  int32_t Value() const { return FValue; }
  // Shows value (no signal).
  void SetValue(int32_t value);
  // Marks the field as holding a combination the desktop refused.
  void SetRefused(bool refused);
  bool Refused() const { return FRefused; }

 signals:
  // The user recorded or cleared a combination.
  void ValueChanged(int32_t value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ShowValue();
  int32_t FValue = 0;
  bool FRefused = false;
};
