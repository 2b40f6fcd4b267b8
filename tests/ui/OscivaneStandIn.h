#pragma once
// The stand-in vibration application (tools/oscivane-standin) run on a test's private
// bus, and asked through its test interface what it was told.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "PrivateBus.h"
#include "automation/OscivaneLink.h"
#include "ui/OscivaneBus.h"

namespace kelvora::testing {

class OscivaneStandIn {
 public:
  // Started with `args` and waited for until it serves (or a few seconds pass).
  OscivaneStandIn(const PrivateBus& bus, QDBusConnection& observer, const QStringList& args);
  ~OscivaneStandIn();
  OscivaneStandIn(const OscivaneStandIn&) = delete;
  OscivaneStandIn& operator=(const OscivaneStandIn&) = delete;

  bool Serving();
  qint64 pid() const { return process_.processId(); }
  void Kill();

  QDBusMessage Call(const char* method, const QList<QVariant>& args = {});
  // The calls it served, leaving out the per-tick polls.
  QStringList Commands();

 private:
  QDBusConnection& observer_;
  QProcess process_;
};

// The program's side: a private bus, the program's and an observer's connection to it,
// and a vibration link (edition 3) over it that tells `prompt`.
struct OscivaneLinkOnPrivateBus {
  explicit OscivaneLinkOnPrivateBus(platform::Prompt& prompt,
                                    std::function<chamber::CChamberDoc*()> document = {});

  // The bus connections need the application object first.
  struct Application {
    Application();
  } application;
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> program, observer;
  std::unique_ptr<ui::OscivaneBus> connector;
  std::unique_ptr<automation::OscivaneLink> link;
};

}  // namespace kelvora::testing
