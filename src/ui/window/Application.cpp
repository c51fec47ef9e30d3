/*
 * Extends QApplication to swallow exceptions that reach event dispatch, and turns termination
 * signals into a Qt signal through a pipe. The handler only writes one byte; a socket notifier on
 * the read end then emits TerminationRequested inside the event loop.
 */
#include "ui/window/Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <QSocketNotifier>

namespace {
int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(SignalPipe[1], &byte, 1);  // async-signal-safe
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    return false;  // the event counts as not handled; the program keeps running
  }
}

void TApplication::WatchTerminationSignals() {
  // Returns at once on a second call or when the pipe fails, and the signals then keep their
  // default handling.
  if (FSignalNotifier || pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  FSignalNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
  connect(FSignalNotifier, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    // The read end is non-blocking, so this empties all pending bytes and stops without waiting.
    while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {}
    emit TerminationRequested();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &action, nullptr);
}
