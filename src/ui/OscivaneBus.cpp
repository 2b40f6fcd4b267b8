/*
 * Implements the automation connector over the session bus. One shared Peer holds the connection,
 * the per-call timeout and a quiet-until time, and every control and data object it hands out
 * calls through Peer::Call. CreateControl and CreateData first ping the application with Reach,
 * and return nullptr with the error when it does not answer. A reply must start with an int result
 * code; the code is stripped off so the remaining arguments are the method's outputs. An
 * unanswered call starts a quiet period in which later Call requests fail with kTimeout without
 * touching the bus.
 */
#include "ui/OscivaneBus.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>

#include "automation/OscivaneErrors.h"

namespace kelvora::ui {

using automation::HResult;
namespace hresult = automation::hresult;

// Shared by the connector and every object made from it, so a quiet period started by one object's
// timeout holds for all of them.
struct OscivaneBus::Peer {
  QDBusConnection bus;
  std::chrono::milliseconds timeout;
  std::chrono::steady_clock::time_point quietUntil{};

  // One call; the reply's arguments after the result code, or the code of the failure.
  HResult Call(const char* interface, const char* method, const QList<QVariant>& args, QList<QVariant>& out) {
    const auto now = std::chrono::steady_clock::now();
    // While quiet, returns kTimeout without sending, so a hung application costs one wait rather
    // than one per call.
    if (now < quietUntil) return hresult::kTimeout;
    QDBusMessage call = QDBusMessage::createMethodCall(kOscivaneService, kOscivanePath, interface, method);
    call.setArguments(args);
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
    // Error replies, including no answer within the timeout, are mapped by Failure, which may
    // start the quiet period.
    if (reply.type() != QDBusMessage::ReplyMessage) return Failure(reply.errorName());
    out = reply.arguments();
    // A reply with no arguments, or with a first argument that is not an int, counts as a general
    // failure; out then still holds the raw arguments.
    if (out.isEmpty() || out.front().metaType().id() != QMetaType::Int) return hresult::kFail;
    // Removing the code makes out[0] the method's first output.
    const HResult result = out.takeFirst().toInt();
    return result;
  }

  // The three no-answer error names start a quiet period of kQuietAfterTimeout and give kTimeout.
  // The three names meaning nobody serves the name give kDisconnected. Any other name gives kFail.
  HResult Failure(const QString& error) {
    if (error == "org.freedesktop.DBus.Error.NoReply" || error == "org.freedesktop.DBus.Error.Timeout" ||
        error == "org.freedesktop.DBus.Error.TimedOut") {
      quietUntil = std::chrono::steady_clock::now() + kQuietAfterTimeout;
      return hresult::kTimeout;
    }
    if (error == "org.freedesktop.DBus.Error.ServiceUnknown" || error == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
        error == "org.freedesktop.DBus.Error.Disconnected") {
      return hresult::kDisconnected;
    }
    return hresult::kFail;
  }

  // Reaches the application (the bus starts it when it is installed as a bus service).
  HResult Reach() {
    QDBusMessage ping =
        QDBusMessage::createMethodCall(kOscivaneService, kOscivanePath, "org.freedesktop.DBus.Peer", "Ping");
    const QDBusMessage reply = bus.call(ping, QDBus::Block, static_cast<int>(timeout.count()));
    // An answered ping means the application is reachable, and 0 is returned as success.
    if (reply.type() == QDBusMessage::ReplyMessage) return 0;
    const HResult failure = Failure(reply.errorName());
    // Clears any quiet period Failure just set, so a ping that went unanswered does not mute the
    // calls that follow it.
    quietUntil = {};
    // A service nobody owns becomes kClassNotRegistered. Every other failure, timeouts included,
    // becomes kServerExecFailure.
    return failure == hresult::kDisconnected ? hresult::kClassNotRegistered : hresult::kServerExecFailure;
  }
};

namespace {

// Gives an empty string when the reply has no argument at that index.
QString Text(const QList<QVariant>& out, int at) { return out.size() > at ? out[at].toString() : QString(); }

class BusControl final : public automation::OscivaneControl {
 public:
  explicit BusControl(std::shared_ptr<OscivaneBus::Peer> peer) : peer_(std::move(peer)) {}
  HResult RunTest(const std::string& path) override { return PathCall("RunTest", path); }
  HResult EditTest(const std::string& path) override { return PathCall("EditTest", path); }
  HResult StopTest() override {
    QList<QVariant> out;
    return peer_->Call(kOscivaneControlInterface, "StopTest", {}, out);
  }
  HResult Status(int capacity, std::string& text, std::uint32_t& status) override {
    QList<QVariant> out;
    const HResult r = peer_->Call(kOscivaneControlInterface, "Status", {capacity}, out);
    if (automation::Failed(r)) return r;
    // Both the text and the status word must follow the result code.
    if (out.size() < 2) return hresult::kFail;
    // Keeps at most capacity - 1 characters; for example, a capacity of 64 keeps up to 63.
    text = Text(out, 0).left(capacity - 1).toStdString();
    status = out[1].toUInt();
    return r;
  }

 private:
  HResult PathCall(const char* method, const std::string& path) {
    QList<QVariant> out;
    return peer_->Call(kOscivaneControlInterface, method, {QString::fromStdString(path)}, out);
  }
  std::shared_ptr<OscivaneBus::Peer> peer_;
};

class BusData final : public automation::OscivaneData {
 public:
  explicit BusData(std::shared_ptr<OscivaneBus::Peer> peer) : peer_(std::move(peer)) {}
  HResult GetChannelValues(int& count, std::array<float, automation::kOscivaneChannels>& values) override {
    QList<QVariant> out;
    const HResult r = peer_->Call(kOscivaneDataInterface, "GetChannelValues", {count}, out);
    if (automation::Failed(r)) return r;
    // A reply without outputs gives an empty list, and so no values are copied.
    const QList<double> got = out.isEmpty() ? QList<double>() : qdbus_cast<QList<double>>(out[0]);
    // Copies the least of what came back, what the caller asked for and the array size. For
    // example, 10 values returned for a request of 4 copy 4, and count becomes the number copied.
    const int n = std::min<int>({static_cast<int>(got.size()), count, automation::kOscivaneChannels});
    for (int i = 0; i < n; ++i) values[i] = static_cast<float>(got[i]);
    count = n;
    return r;
  }
  HResult GetAccelerationUnit(std::string& text, int reserved) override {
    return TextCall("GetAccelerationUnit", reserved, text);
  }
  HResult GetErrorText(std::string& text, HResult code) override { return TextCall("GetErrorText", code, text); }

 private:
  HResult TextCall(const char* method, int arg, std::string& text) {
    QList<QVariant> out;
    const HResult r = peer_->Call(kOscivaneDataInterface, method, {arg}, out);
    // On failure, text is left as it was.
    if (!automation::Failed(r)) text = Text(out, 0).toStdString();
    return r;
  }
  std::shared_ptr<OscivaneBus::Peer> peer_;
};

}  // namespace

OscivaneBus::OscivaneBus(QDBusConnection bus, std::chrono::milliseconds timeout)
    : peer_(std::make_shared<Peer>(Peer{std::move(bus), timeout})) {}

OscivaneBus::~OscivaneBus() = default;

std::unique_ptr<automation::OscivaneControl> OscivaneBus::CreateControl(HResult& error) {
  // Reach runs before every creation, so an object is handed out only after the application
  // answered the ping.
  error = peer_->Reach();
  return automation::Failed(error) ? nullptr : std::make_unique<BusControl>(peer_);
}

std::unique_ptr<automation::OscivaneData> OscivaneBus::CreateData(HResult& error) {
  error = peer_->Reach();
  return automation::Failed(error) ? nullptr : std::make_unique<BusData>(peer_);
}

// Sends Raise directly rather than through Peer::Call, so it neither honours nor starts the quiet
// period. It returns true only for a reply whose first argument converts to true.
bool OscivaneBus::RaiseWindow(const std::string& windowClass) {
  QDBusMessage call = QDBusMessage::createMethodCall(kOscivaneService, kOscivanePath, kOscivaneWindowInterface, "Raise");
  call << QString::fromStdString(windowClass);
  const QDBusMessage reply = peer_->bus.call(call, QDBus::Block, static_cast<int>(peer_->timeout.count()));
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().front().toBool();
}

}  // namespace kelvora::ui
