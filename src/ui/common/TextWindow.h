#pragma once
// A simple read-only text window with a Close button ("Connection Info" of Test Account).
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class TTextWindow : public QDialog {
  Q_OBJECT
 public:
  TTextWindow(const QString& title, const QString& text, int width, int height, QWidget* parent = nullptr);

  QPlainTextEdit* memText = nullptr;
  QPushButton* btnClose = nullptr;
};

// Shows text in a modal text window titled title, width x height pixels.
void ShowTextWindow(const QString& title, const QString& text, int width, int height,
                    QWidget* parent = nullptr);
