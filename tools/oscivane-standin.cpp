// A stand-in for the vibration-control application on the session bus: serves the
// interfaces of docs/oscivane-dbus.xml, loads and "runs" test files, reports status
// words (an error state can be set), returns settable readings and a unit, explains
// codes, and writes every call to standard output. Tests drive it through its extra
// interface com.brantlow.Oscivane.StandIn; by hand it serves demonstrations:
//
//   oscivane-standin [--window-class NAME] [--unit TEXT] [--values 1.5,0.2,...]
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <cstdio>

namespace {

// The codes are cast to int so they fit the methods' signed result; as ints they are negative.
constexpr int kTestAlreadyRunning = static_cast<int>(0x80040200u);
constexpr int kTestNotFound = static_cast<int>(0x80040202u);
// The low bit of the status word; Status ORs it with extraBits.
constexpr unsigned kRunning = 1;

// What the application is doing, shared by its interfaces.
struct StandInState {
  QString windowClass = "OscivaneClass";
  QString loaded;                 // the test file loaded last
  bool running = false;
  unsigned extraBits = 0;         // bits beside the run state, e.g. 0x2000 for the error state
  QString errorText;              // the status text while extraBits are set
  // Starts with a single 0.0 reading, so GetChannelValues has a value before any is set.
  QList<double> values{0.0};
  QString unit = "g";
  QMap<QString, int> failNext;    // method -> the code its next call answers with
  QMap<int, QString> errorTexts;
  QStringList calls;

  // Logs the call to calls and to stdout, flushed so a reader sees it at once. It then takes the
  // call's first word as the method name and removes any queued code for it, so each queued
  // failure answers exactly one call. Example: after FailNext("RunTest", 5), the next RunTest
  // returns 5 and the one after runs normally. A result of 0 lets the method go on.
  int Enter(const QString& call) {
    calls << call;
    std::printf("%s\n", qPrintable(call));
    std::fflush(stdout);
    const QString method = call.section(' ', 0, 0);
    return failNext.contains(method) ? failNext.take(method) : 0;
  }
};

class ControlAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brantlow.Oscivane.Control")
 public:
  ControlAdaptor(QObject* parent, StandInState& s) : QDBusAbstractAdaptor(parent), s_(s) {}

 public slots:
  // A queued failure wins even for a missing file; the path is recorded only if it names an
  // existing regular file.
  int RunTest(const QString& path) {
    if (const int code = s_.Enter("RunTest " + path)) return code;
    if (!QFileInfo(path).isFile()) return kTestNotFound;
    s_.loaded = path;
    s_.running = true;
    return 0;
  }
  int StopTest() {
    if (const int code = s_.Enter("StopTest")) return code;
    s_.running = false;
    return 0;
  }
  // extraBits choose the error text before the run state is looked at. The text is cut to capacity
  // - 1 characters: capacity 8 turns "Running a.qsp" into "Running".
  int Status(int capacity, QString& text, uint& status) {
    if (const int code = s_.Enter("Status")) return code;
    status = s_.extraBits | (s_.running ? kRunning : 0u);
    text = s_.extraBits ? s_.errorText : s_.running ? "Running " + QFileInfo(s_.loaded).fileName() : QString("Idle");
    text = text.left(capacity - 1);
    return 0;
  }
  int EditTest(const QString& path) {
    if (const int code = s_.Enter("EditTest " + path)) return code;
    // A running test is refused before the file is looked at.
    if (s_.running) return kTestAlreadyRunning;
    return QFileInfo(path).isFile() ? 0 : kTestNotFound;
  }

 private:
  StandInState& s_;
};

class DataAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brantlow.Oscivane.Data")
 public:
  DataAdaptor(QObject* parent, StandInState& s) : QDBusAbstractAdaptor(parent), s_(s) {}

 public slots:
  int GetChannelValues(int capacity, QList<double>& values) {
    if (const int code = s_.Enter("GetChannelValues")) return code;
    // Clamping to 0 keeps a negative capacity from meaning "to the end" in mid, so it yields an
    // empty list instead.
    values = s_.values.mid(0, qMax(capacity, 0));
    return 0;
  }
  // The capacity is ignored, and the unit is returned whole.
  int GetAccelerationUnit(int, QString& text) {
    if (const int code = s_.Enter("GetAccelerationUnit")) return code;
    text = s_.unit;
    return 0;
  }
  int GetErrorText(int code, QString& text) {
    if (const int failure = s_.Enter("GetErrorText")) return failure;
    // An unknown code returns a fixed failure and leaves text unchanged.
    if (!s_.errorTexts.contains(code)) return static_cast<int>(0x80004005u);
    text = s_.errorTexts.value(code);
    return 0;
  }

 private:
  StandInState& s_;
};

class WindowAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brantlow.Oscivane.Window")
 public:
  WindowAdaptor(QObject* parent, StandInState& s) : QDBusAbstractAdaptor(parent), s_(s) {}

 public slots:
  bool Raise(const QString& windowClass) {
    // Enter's result is discarded, so a failure queued for Raise is used up but has no effect.
    s_.Enter("Raise " + windowClass);
    return windowClass == s_.windowClass;
  }

 private:
  StandInState& s_;
};

// What tests set and read back.
class StandInAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brantlow.Oscivane.StandIn")
 public:
  StandInAdaptor(QObject* parent, StandInState& s) : QDBusAbstractAdaptor(parent), s_(s) {}

 public slots:
  // These setters skip Enter, so they are neither logged nor failable.
  void SetChannelValues(const QList<double>& values) { s_.values = values; }
  void SetAccelerationUnit(const QString& unit) { s_.unit = unit; }
  void SetStatus(uint extraBits, const QString& text) {
    s_.extraBits = extraBits;
    s_.errorText = text;
  }
  // A second FailNext for the same method replaces the queued code.
  void FailNext(const QString& method, int code) { s_.failNext[method] = code; }
  void SetErrorText(int code, const QString& text) { s_.errorTexts[code] = text; }
  QStringList Calls() const { return s_.calls; }

 private:
  StandInState& s_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  StandInState state;
  const QStringList args = app.arguments();
  // Arguments are read in pairs; a trailing lone argument is ignored.
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--window-class") {
      state.windowClass = args[i + 1];
    } else if (args[i] == "--unit") {
      state.unit = args[i + 1];
    } else if (args[i] == "--values") {
      state.values.clear();
      // A piece that is not a number becomes 0.
      for (const QString& v : args[i + 1].split(',')) state.values << v.toDouble();
    } else {
      std::fprintf(stderr, "usage: oscivane-standin [--window-class NAME] [--unit TEXT] [--values A,B,...]\n");
      return 2;
    }
  }
  // All four adaptors hang off one object, so they are exported on one path, share one state, and
  // are deleted with the object.
  QObject object;
  new ControlAdaptor(&object, state);
  new DataAdaptor(&object, state);
  new WindowAdaptor(&object, state);
  new StandInAdaptor(&object, state);
  QDBusConnection bus = QDBusConnection::sessionBus();
  // If either registration fails, the message comes from the bus's last error.
  if (!bus.registerObject("/com/brantlow/Oscivane", &object) || !bus.registerService("com.brantlow.Oscivane")) {
    std::fprintf(stderr, "oscivane-standin: cannot serve com.brantlow.Oscivane: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  // Printed and flushed only after registration, so anyone waiting for this line knows the service
  // is up.
  std::printf("serving com.brantlow.Oscivane (window class %s)\n", qPrintable(state.windowClass));
  std::fflush(stdout);
  return app.exec();
}

#include "oscivane-standin.moc"
