/*
 * Runs the oscivane-standin program as a child process joined to the private bus, and drives it
 * from a separate observer connection. Serving checks whether the service name is registered. Call
 * sends a blocking method call on the StandIn interface, and Commands reads back what the program
 * recorded, minus polling. OscivaneLinkOnPrivateBus opens a "kelvora" connection for the code
 * under test and an "observer" connection, puts an OscivaneBus on the first, and builds the
 * OscivaneLink over it.
 */
#include "OscivaneStandIn.h"

#include <QDBusConnectionInterface>
#include <QProcessEnvironment>
#include <QThread>

#include "QtTestApp.h"
#include "ui/OscivaneBus.h"

namespace kelvora::testing {

using ui::kOscivanePath;
using ui::kOscivaneService;

OscivaneStandIn::OscivaneStandIn(const PrivateBus& bus, QDBusConnection& observer, const QStringList& args)
    : observer_(observer) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Points the child at the private bus instead of the user's session bus.
  env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
  process_.setProcessEnvironment(env);
  process_.start(QString(KELVORA_BIN_DIR) + "/oscivane-standin", args);
  // Waits up to 100 × 50 ms = 5 s for the name to appear and does not fail if it never does;
  // callers check Serving() themselves.
  for (int i = 0; i < 100 && !Serving(); ++i) QThread::msleep(50);
}

OscivaneStandIn::~OscivaneStandIn() {
  process_.kill();
  process_.waitForFinished(5000);
}

bool OscivaneStandIn::Serving() { return observer_.interface()->isServiceRegistered(kOscivaneService); }

void OscivaneStandIn::Kill() {
  process_.kill();
  process_.waitForFinished(5000);
  // Also waits up to 5 s for the bus to drop the name, so that the link's next call finds the
  // service gone.
  for (int i = 0; i < 100 && Serving(); ++i) QThread::msleep(50);
}

QDBusMessage OscivaneStandIn::Call(const char* method, const QList<QVariant>& args) {
  QDBusMessage m = QDBusMessage::createMethodCall(kOscivaneService, kOscivanePath, "com.brantlow.Oscivane.StandIn", method);
  m.setArguments(args);
  // Blocks until the reply arrives; a failed call yields an error reply rather than an exception.
  return observer_.call(m);
}

QStringList OscivaneStandIn::Commands() {
  QStringList all = Call("Calls").arguments().value(0).toStringList(), kept;
  for (const QString& c : all) {
    // Status and Get calls come from each tick's polling; dropping them leaves only the commands
    // the test caused.
    if (!c.startsWith("Status") && !c.startsWith("Get")) kept << c;
  }
  return kept;
}

OscivaneLinkOnPrivateBus::Application::Application() { TestApplication(); }

OscivaneLinkOnPrivateBus::OscivaneLinkOnPrivateBus(platform::Prompt& prompt,
                                                   std::function<chamber::CChamberDoc*()> document) {
  program = std::make_unique<QDBusConnection>(bus.Connect("kelvora"));
  observer = std::make_unique<QDBusConnection>(bus.Connect("observer"));
  connector = std::make_unique<ui::OscivaneBus>(*program);
  automation::OscivaneLinkContext c;
  c.vendor = 3;
  c.prompt = &prompt;
  // The link keeps raw pointers to the prompt and the connector, so both must outlive the link.
  c.connector = connector.get();
  c.document = std::move(document);
  link = std::make_unique<automation::OscivaneLink>(std::move(c));
}

}  // namespace kelvora::testing
