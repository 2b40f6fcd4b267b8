#pragma once
// The vibration application's interfaces over the session bus (described by
// docs/oscivane-dbus.xml). Every call waits at most a short time for its reply; after
// a call went unanswered the calls fail at once for a while, so an application that
// hangs costs the window one short wait, not one per call per tick.
#include <QDBusConnection>
#include <chrono>
#include <memory>

#include "automation/OscivaneInterfaces.h"

namespace kelvora::ui {

inline constexpr char kOscivaneService[] = "com.brantlow.Oscivane";
inline constexpr char kOscivanePath[] = "/com/brantlow/Oscivane";
inline constexpr char kOscivaneControlInterface[] = "com.brantlow.Oscivane.Control";
inline constexpr char kOscivaneDataInterface[] = "com.brantlow.Oscivane.Data";
inline constexpr char kOscivaneWindowInterface[] = "com.brantlow.Oscivane.Window";

class OscivaneBus final : public automation::OscivaneConnector {
 public:
  static constexpr std::chrono::milliseconds kCallTimeout{250};
  static constexpr std::chrono::milliseconds kQuietAfterTimeout{5000};

  explicit OscivaneBus(QDBusConnection bus, std::chrono::milliseconds timeout = kCallTimeout);
  ~OscivaneBus() override;

  std::unique_ptr<automation::OscivaneControl> CreateControl(automation::HResult& error) override;
  std::unique_ptr<automation::OscivaneData> CreateData(automation::HResult& error) override;
  bool RaiseWindow(const std::string& windowClass) override;

  struct Peer;

 private:
  std::shared_ptr<Peer> peer_;
};

}  // namespace kelvora::ui
