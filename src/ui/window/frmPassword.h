#pragma once
// TfrmPassword: the start-up password dialog, "Tarnwell 1.0 - Password". One masked
// field (edPass), OK and Cancel; it stays on top and appears centred on the screen.
#include <QDialog>

class QLineEdit;

class TfrmPassword : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPassword(QWidget* parent = nullptr);
  QString Password() const;
  QLineEdit* edPass = nullptr;

 signals:
  // Emitted when the dialog first becomes visible (the main window then hides).
  void Shown();

 protected:
  void showEvent(QShowEvent* event) override;
};
