#pragma once
// TApplication: the program's QApplication. An exception that no operation handles
// and that reaches the event loop is swallowed here, without a message, and the
// program goes on. It also turns SIGTERM, SIGHUP and SIGINT (how a desktop session
// or a service manager ends a program) into the signal TerminationRequested, so the
// program can save its state like at the end of a session.
#include <QApplication>

class QSocketNotifier;

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  // Starts turning the termination signals into TerminationRequested.
  void WatchTerminationSignals();

 signals:
  void TerminationRequested();

 private:
  QSocketNotifier* FSignalNotifier = nullptr;
};
