#pragma once
// A message bus of the test's own: a dbus-daemon started for it and stopped with it, so
// services and programs meet without touching the machine's buses.
#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace kelvora::testing {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the bus could not be started.
  QString error() const { return error_; }
  QString address() const { return address_; }
  // A new connection to the bus under a name unique in the process; disconnected with the bus.
  QDBusConnection Connect(const QString& purpose);

 private:
  QProcess daemon_;
  QString error_;
  QString address_;
  QStringList connections_;
};

}  // namespace kelvora::testing
