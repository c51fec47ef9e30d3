#pragma once
// TSingleInstance: one running Tarnwell per user. The running instance listens on a
// local socket in a private folder of the user (owner-only, checked), greets every
// connection with its title and accepts the request lines of app/InstanceRequest.h
// from processes of the same user only. A second start hands its requests over with
// HandOver and ends.
//
// For tests: when the environment variable TARNWELL_TRACE_FILE names a file, the
// running instance appends one line to it for each request it receives ("SHOW",
// "ACTION 3", "QUIT") and "READY" once start-up is done.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <vector>

#include "app/InstanceRequest.h"

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(QObject* parent = nullptr);

  // The user's private folder for the socket and its lock file: $XDG_RUNTIME_DIR (or
  // the temp folder) + "/tarnwell-<uid>", created with mode 0700. Empty when it cannot
  // be made or is not a folder of this user that only the user can enter.
  static QString PrivateFolder();
  // The socket's path in the private folder; empty without one.
  static QString SocketPath();

  // Gives the requests to a running instance: true when one answered with its title
  // and took them (the requests are sent, not waited for).
  static bool HandOver(const std::vector<TInstanceRequest>& requests, int timeoutMs = 3000);

  // Starts listening unless a live instance already holds the socket; a stale socket
  // left by a crash is replaced. false when not listening.
  bool Listen();
  bool IsListening() const { return FServer.isListening(); }

  // Appends a line to the trace file named by TARNWELL_TRACE_FILE, if any.
  static void Trace(const QString& line);

 signals:
  // One request of a second start, delivered through the event queue in the order
  // of arrival (kind: TInstanceRequestKind as int).
  void RequestReceived(int kind, int code);

 private:
  void AcceptConnection();
  QLocalServer FServer;
};
