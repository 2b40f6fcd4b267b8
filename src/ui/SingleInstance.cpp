/*
 * Keeps one interactive instance per user: the first start listens on a local socket, and a later
 * start connects to it through HandOver. HandOver checks that the listener runs as this user,
 * writes its command line as UTF-8 and disconnects. Accept gathers each accepted connection's
 * bytes into a buffer on the heap until the peer disconnects. It then asks for the window to be
 * raised and passes the text on when it is neither empty nor longer than kMaxHandOverText
 * characters. A peer of another user is aborted on either side.
 */
#include "ui/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/LocalPeer.h"
#include "platform/Log.h"
#include "station/CommandLine.h"

namespace kelvora::ui {
namespace {
// More than the largest hand-over in UTF-8; a peer that sends more is cut off.
constexpr qint64 kMaxHandOverBytes = static_cast<qint64>(station::kMaxHandOverText) * 4;
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // Only this user may connect to the socket, on top of the peer check made per connection.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultName() {
  std::string error;
  const auto folder = platform::PrivateSocketFolder(&error);
  if (!folder) {
    platform::LogWarning("no private folder for the instance socket: " + error);
    return {};
  }
  return QFile::decodeName(QByteArray::fromStdString(*folder + "/kelvora-instance"));
}

bool SingleInstance::HandOver(const QString& name, const QString& commandLine, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  // No listener answered within the timeout, so this process becomes the first instance.
  if (!socket.waitForConnected(timeoutMs)) return false;
  if (!platform::PeerIsThisUser(static_cast<int>(socket.socketDescriptor()))) {
    // Another user's program holds the name: it gets neither the command line nor this start.
    platform::LogWarning("the instance socket " + name.toStdString() + " belongs to another user; ignored");
    socket.abort();
    return false;
  }
  // The text is cut in characters before encoding, so the bytes sent stay under kMaxHandOverBytes.
  const QByteArray bytes = commandLine.left(static_cast<qsizetype>(station::kMaxHandOverText)).toUtf8();
  socket.write(bytes);
  socket.flush();
  // Waits until every byte has left, or stops when a wait fails or times out.
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {
  }
  socket.disconnectFromServer();
  // Waits only when the disconnect did not finish at once.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::Listen(const QString& name) {
  if (name.isEmpty()) return false;
  if (server_->listen(name)) return true;
  // A socket left behind makes the first listen fail; it is removed, and listening is tried once
  // more.
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

void SingleInstance::Accept() {
  // Drains every pending connection, since one signal can stand for several.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!platform::PeerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
      platform::LogWarning("a start by another user was refused");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Shared by both handlers and deleted in the disconnected handler.
    auto* received = new QByteArray;
    connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
      received->append(socket->readAll());
      if (received->size() > kMaxHandOverBytes) socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
      received->append(socket->readAll());
      const QString text = QString::fromUtf8(*received);
      delete received;
      socket->deleteLater();
      // Raised even for empty text, the plain second start.
      emit raiseRequested();
      if (!text.isEmpty() && text.size() <= static_cast<qsizetype>(station::kMaxHandOverText)) {
        emit commandLineReceived(text);
      }
    });
  }
}

}  // namespace kelvora::ui
