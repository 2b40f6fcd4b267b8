#pragma once
// The computer's sleep, as the login manager on the system bus tells it. The program
// holds two sleep locks while it runs: a blocking one, so a request to sleep is
// refused, and a delaying one, so that when the computer sleeps anyway (forced past the
// block) the program hears of it first and can stop the test and save its data before
// letting go. After the computer wakes the delaying lock is taken again.
// Without a system bus or login manager nothing happens and the program runs as usual.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace kelvora::ui {

class PowerEvents : public QObject {
  Q_OBJECT

 public:
  // `bus` is the system bus, or a private bus that serves the same interface.
  PowerEvents(QDBusConnection bus, QString applicationName, QObject* parent = nullptr);
  static QDBusConnection SystemBus();

  // True once the login manager gave the lock of that kind.
  bool holdsBlockLock() const { return blockLock_.isValid(); }
  bool holdsDelayLock() const { return delayLock_.isValid(); }

 signals:
  // The computer is about to sleep: whatever must be saved is saved before returning.
  void suspending();
  // The computer woke up.
  void resumed();
  // A lock was given (both are asked for at once, and again after waking).
  void locksChanged();

 public slots:
  // The login manager's PrepareForSleep signal: true before sleeping, false after.
  void OnPrepareForSleep(bool sleeping);

 private:
  void AskForLock(const QString& mode);

  QDBusConnection bus_;
  QString applicationName_;
  QDBusUnixFileDescriptor blockLock_;
  QDBusUnixFileDescriptor delayLock_;
};

}  // namespace kelvora::ui
