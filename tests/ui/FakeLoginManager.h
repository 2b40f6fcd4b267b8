#pragma once
// A login manager on a private message bus: a dbus-daemon of its own, a service that
// hands out sleep locks as the real one does (the write end of a pipe, so letting go is
// seen as the pipe's end), and the PrepareForSleep signal on request.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

#include "PrivateBus.h"

namespace kelvora::testing {

class FakeLoginManagerService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  // "what/mode" of every lock asked for, in order.
  QStringList calls;
  // Our ends of the locks handed out; a lock is let go when its end reads end-of-file.
  std::vector<int> heldEnds;
  ~FakeLoginManagerService() override;

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);
};

class FakeLoginManager {
 public:
  FakeLoginManager();
  ~FakeLoginManager();

  // Empty when the bus could not be started.
  QString error() const { return bus_.error().isEmpty() ? error_ : bus_.error(); }
  // The program's side of the bus.
  QDBusConnection& programBus() { return *program_; }
  const FakeLoginManagerService& service() const { return service_; }

  void SendPrepareForSleep(bool sleeping);
  // True once lock `index` (in the order asked for) has been let go.
  bool Released(std::size_t index) const;

 private:
  PrivateBus bus_;
  QString error_;
  FakeLoginManagerService service_;
  std::unique_ptr<QDBusConnection> peer_;
  std::unique_ptr<QDBusConnection> program_;
};

}  // namespace kelvora::testing
