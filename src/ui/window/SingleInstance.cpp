#include "ui/window/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace {
constexpr qint64 MaxLineLength = 256;

// The peer of a local connection runs as this user.
bool PeerIsThisUser(QLocalSocket* socket) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  const int fd = static_cast<int>(socket->socketDescriptor());
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == geteuid();
}

// True when a process answers on the socket with our title.
bool ReadGreeting(QLocalSocket& socket, int timeoutMs) {
  while (!socket.canReadLine()) {
    if (socket.bytesAvailable() > MaxLineLength || !socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine(MaxLineLength + 1).trimmed() == InstanceGreeting;
}
}  // namespace

TSingleInstance::TSingleInstance(QObject* parent) : QObject(parent) {
  FServer.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnection);
}

QString TSingleInstance::PrivateFolder() {
  QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (base.isEmpty() || !QDir(base).exists()) base = QDir::tempPath();
  const QString folder = base + "/tarnwell-" + QString::number(geteuid());
  const QByteArray path = QFile::encodeName(folder);
  mkdir(path.constData(), 0700);  // fails harmlessly when it exists
  struct stat info {};
  // Another user could have made the folder first (in a shared temp folder): use it
  // only when it is a real folder of ours that nobody else can enter.
  if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 0077) != 0)
    return {};
  return folder;
}

QString TSingleInstance::SocketPath() {
  const QString folder = PrivateFolder();
  return folder.isEmpty() ? QString() : folder + "/instance";
}

bool TSingleInstance::HandOver(const std::vector<TInstanceRequest>& requests, int timeoutMs) {
  const QString path = SocketPath();
  if (path.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs) || !ReadGreeting(socket, timeoutMs)) return false;
  QByteArray data;
  for (const TInstanceRequest& request : requests)
    data += QByteArray::fromStdString(FormatInstanceRequest(request)) + '\n';
  socket.write(data);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool TSingleInstance::Listen() {
  const QString path = SocketPath();
  if (path.isEmpty()) return false;
  {
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) return false;  // a live instance holds it
  }
  QLocalServer::removeServer(path);  // a stale socket of a crashed instance
  return FServer.listen(path);
}

void TSingleInstance::AcceptConnection() {
  while (QLocalSocket* socket = FServer.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(socket)) {
      socket->abort();
      continue;
    }
    socket->write(QByteArray(InstanceGreeting) + '\n');
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        const std::string line = socket->readLine(MaxLineLength + 1).trimmed().toStdString();
        std::optional<TInstanceRequest> request = ParseInstanceRequest(line);
        if (!request) continue;  // not a request: ignored
        // Posted, as a window message would be: handled in arrival order by the loop.
        QMetaObject::invokeMethod(
            this,
            [this, r = *request] {
              Trace(QString::fromStdString(FormatInstanceRequest(r)));
              emit RequestReceived(static_cast<int>(r.Kind), r.Code);
            },
            Qt::QueuedConnection);
      }
      if (socket->bytesAvailable() > MaxLineLength) socket->abort();  // no line end in sight
    });
  }
}

void TSingleInstance::Trace(const QString& line) {
  const QString path = qEnvironmentVariable("TARNWELL_TRACE_FILE");
  if (path.isEmpty()) return;
  QFile file(path);
  if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + '\n').toUtf8());
}
