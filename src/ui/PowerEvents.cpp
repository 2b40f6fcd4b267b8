/*
 * Takes sleep locks from the login manager and relays its PrepareForSleep signal as suspending and
 * resumed. The constructor subscribes to the signal and asks, without waiting, for a block lock
 * and a delay lock. Each granted answer stores the returned file descriptor, which holds the lock
 * while it stays open, and emits locksChanged. Before sleep the delay lock is released after
 * suspending has been emitted; after waking it is asked for again.
 */
#include "ui/PowerEvents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/Log.h"

namespace kelvora::ui {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr int kCallTimeoutMs = 5000;

}  // namespace

PowerEvents::PowerEvents(QDBusConnection bus, QString applicationName, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), applicationName_(std::move(applicationName)) {
  if (!bus_.isConnected()) {
    platform::LogInfo("no message bus to reach the login manager: sleep is neither refused nor watched");
    return;
  }
  bus_.connect(kService, kPath, kManager, "PrepareForSleep", this, SLOT(OnPrepareForSleep(bool)));
  AskForLock("block");
  AskForLock("delay");
}

QDBusConnection PowerEvents::SystemBus() { return QDBusConnection::systemBus(); }

void PowerEvents::AskForLock(const QString& mode) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, "Inhibit");
  call << QString("sleep") << applicationName_ << QString("A chamber test may be running") << mode;
  // Asked without waiting: the user-interface thread never waits on the bus.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, mode](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
    if (reply.isError()) {
      platform::LogWarning("the login manager refused a " + mode.toStdString() +
                           " sleep lock: " + reply.error().message().toStdString());
      return;
    }
    (mode == "block" ? blockLock_ : delayLock_) = reply.value();
    emit locksChanged();
  });
}

void PowerEvents::OnPrepareForSleep(bool sleeping) {
  if (sleeping) {
    platform::LogInfo("the computer is going to sleep");
    emit suspending();
    // Done with what had to happen first: letting go of the lock lets the sleep go on.
    delayLock_ = QDBusUnixFileDescriptor();
  } else {
    platform::LogInfo("the computer woke up");
    emit resumed();
    // The delay lock is asked for again only when none is held and the bus is connected. The block
    // lock is kept across sleep.
    if (bus_.isConnected() && !delayLock_.isValid()) AskForLock("delay");
  }
}

}  // namespace kelvora::ui
