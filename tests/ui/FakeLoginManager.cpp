#include "FakeLoginManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kelvora::testing {
namespace {

constexpr const char* kPath = "/org/freedesktop/login1";

}  // namespace

FakeLoginManagerService::~FakeLoginManagerService() {
  for (int fd : heldEnds) ::close(fd);
}

QDBusUnixFileDescriptor FakeLoginManagerService::Inhibit(const QString& what, const QString&, const QString&,
                                                         const QString& mode) {
  calls << what + "/" + mode;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  heldEnds.push_back(ends[0]);
  QDBusUnixFileDescriptor lock(ends[1]);   // takes a copy
  ::close(ends[1]);
  return lock;
}

FakeLoginManager::FakeLoginManager() {
  daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  if (!daemon_.waitForStarted(5000)) {
    error_ = "dbus-daemon could not be started";
    return;
  }
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) {
    error_ = "dbus-daemon gave no address";
    return;
  }
  static int connections = 0;
  ++connections;
  peer_ = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(address_, QString("login-peer-%1").arg(connections)));
  program_ = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(address_, QString("login-program-%1").arg(connections)));
  if (!peer_->isConnected() || !program_->isConnected()) {
    error_ = "could not connect to the private bus";
    return;
  }
  if (!peer_->registerObject(kPath, &service_, QDBusConnection::ExportAllSlots) ||
      !peer_->registerService("org.freedesktop.login1")) {
    error_ = "could not serve org.freedesktop.login1";
  }
}

FakeLoginManager::~FakeLoginManager() {
  if (peer_) QDBusConnection::disconnectFromBus(peer_->name());
  if (program_) QDBusConnection::disconnectFromBus(program_->name());
  daemon_.kill();
  daemon_.waitForFinished(5000);
}

void FakeLoginManager::SendPrepareForSleep(bool sleeping) {
  QDBusMessage signal = QDBusMessage::createSignal(kPath, "org.freedesktop.login1.Manager", "PrepareForSleep");
  signal << sleeping;
  peer_->send(signal);
}

bool FakeLoginManager::Released(std::size_t index) const {
  if (index >= service_.heldEnds.size()) return false;
  pollfd p{service_.heldEnds[index], POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char byte;
  return (p.revents & (POLLHUP | POLLIN)) != 0 && ::read(p.fd, &byte, 1) == 0;
}

}  // namespace kelvora::testing
