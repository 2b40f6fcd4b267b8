#include "ui/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "app/CommandLine.h"

namespace kelvora::ui {
namespace {
// More than the largest hand-over in UTF-8; a peer that sends more is cut off.
constexpr qint64 kMaxHandOverBytes = static_cast<qint64>(app::kMaxHandOverText) * 4;
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultName() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
  if (user.isEmpty()) user = "user";
  return "kelvora-" + user;
}

bool SingleInstance::HandOver(const QString& name, const QString& commandLine, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  const QByteArray bytes = commandLine.left(static_cast<qsizetype>(app::kMaxHandOverText)).toUtf8();
  socket.write(bytes);
  socket.flush();
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::Listen(const QString& name) {
  if (server_->listen(name)) return true;
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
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
      emit raiseRequested();
      if (!text.isEmpty() && text.size() <= static_cast<qsizetype>(app::kMaxHandOverText)) {
        emit commandLineReceived(text);
      }
    });
  }
}

}  // namespace kelvora::ui
