/*
 * Starts a dbus-daemon of its own, takes the bus address from the first line it prints, and hands
 * out named connections to that bus. Failures are kept in error_ instead of thrown. The destructor
 * drops every handed-out name before killing the daemon.
 */
#include "PrivateBus.h"

namespace kelvora::testing {

PrivateBus::PrivateBus() {
  daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  if (!daemon_.waitForStarted(5000)) {
    error_ = "dbus-daemon could not be started";
    return;
  }
  // Waits until a whole address line is readable, giving up when a five-second wait fails.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) error_ = "dbus-daemon gave no address";
}

PrivateBus::~PrivateBus() {
  for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
  daemon_.kill();
  daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect(const QString& purpose) {
  static int serial = 0;
  const QString name = QString("%1-%2").arg(purpose).arg(++serial);
  connections_ << name;
  QDBusConnection c = QDBusConnection::connectToBus(address_, name);
  if (!c.isConnected() && error_.isEmpty()) error_ = "could not connect to the private bus";
  return c;
}

}  // namespace kelvora::testing
