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
  if (!bus_.error().isEmpty()) return;
  peer_ = std::make_unique<QDBusConnection>(bus_.Connect("login-peer"));
  program_ = std::make_unique<QDBusConnection>(bus_.Connect("login-program"));
  if (!bus_.error().isEmpty()) return;
  if (!peer_->registerObject(kPath, &service_, QDBusConnection::ExportAllSlots) ||
      !peer_->registerService("org.freedesktop.login1")) {
    error_ = "could not serve org.freedesktop.login1";
  }
}

FakeLoginManager::~FakeLoginManager() = default;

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
  // A zero-byte read means every write end is closed; if a byte were waiting, the read would
  // return 1 and the lock would still count as held.
  return (p.revents & (POLLHUP | POLLIN)) != 0 && ::read(p.fd, &byte, 1) == 0;
}

}  // namespace kelvora::testing
