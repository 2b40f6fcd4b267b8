/*
 * Maps a stored controller type to a driver through one table. Each entry gives a value, its list
 * text and a maker function. ControllerTypes copies the table, and CreateDriver and
 * CreatesSimulatedDriver search it by value. DriverHost reads the type from the ini and makes the
 * driver through CreateDriver. It then connects the poll-done handler and either starts the worker
 * or, for an inline simulated chamber, runs Configure and OpenPort itself. Create always destroys
 * the previous driver first, and Destroy stops a driver before deleting it.
 */
#include "controllers/DriverFactory.h"

#include "controllers/JCSystems.h"
#include "controllers/Navigator.h"
#include "controllers/Simulated.h"
#include "controllers/SunSystems.h"
#include "controllers/SystemsPlus.h"
#include "controllers/Tira.h"
#include "controllers/WatlowF4.h"
#include "controllers/WatlowF42T.h"
#include "controllers/WatlowF4D.h"
#include "controllers/WatlowF4P.h"
#include "controllers/WatlowF4THV.h"
#include "platform/Log.h"

namespace kelvora::controllers {

namespace {

using DriverMaker = std::unique_ptr<CSerialController> (*)(const ControllerContext&);

// Each driver class gets one instance. Its address is what the table stores and what
// CreatesSimulatedDriver compares against.
template <class Driver>
std::unique_ptr<CSerialController> Make(const ControllerContext& context) {
  return std::make_unique<Driver>(context);
}

// The single F4 carries vibration or humidity on its second loop.
template <watlow::Loop secondLoop>
std::unique_ptr<CSerialController> MakeWatlowF4(const ControllerContext& context) {
  return std::make_unique<CWatlowF4>(context, secondLoop);
}

// Values do not follow list order: 3, the simulated controller, is listed ninth. Lookups therefore
// go by value, never by index.
struct DriverEntry {
  int value;
  const char* listText;
  DriverMaker make;  // null: no driver in this build yet
};

// The selection list: value, text, driver. A new driver is one line here.
const DriverEntry kDrivers[] = {
    {0, "JC Systems", &Make<CJCSystems>},
    {1, "Sun Systems", &Make<CSunSystems>},
    {2, "Watlow F4", &MakeWatlowF4<watlow::Loop::Vibration>},
    {7, "Watlow F4 (Temp/Humidity)", &MakeWatlowF4<watlow::Loop::Humidity>},
    {4, "Watlow F4P", &Make<CWatlowF4P>},
    {5, "SystemsPlus", &Make<CSystemsPlus>},
    {6, "Watlow F4-1(Temp/Vibration)/Watlow F4-2(Humidity)", &Make<CWatlowF4D>},
    {8, "Watlow F4-1(Temp/Humidity) /Watlow F4-2(Vibration)", &Make<CWatlowF4THV>},
    {3, "Simulated Controller", &Make<CSimulated>},
    {9, "NavigatorPlus", &Make<CNavigator>},
    {10, "Tira", &Make<CTira>},
    {11, "Watlow F4-1(Temp/Vibration)/Watlow F4-2(Temp/Humidity)", &Make<CWatlowF42T>},
};

const ControllerTypeInfo* BuildTypeList() {
  // The array is filled once. ControllerTypes keeps the returned pointer in its own static, so
  // BuildTypeList runs only on the first call.
  static ControllerTypeInfo list[std::size(kDrivers)];
  for (std::size_t i = 0; i < std::size(kDrivers); ++i) {
    list[i] = {kDrivers[i].value, kDrivers[i].listText, kDrivers[i].make != nullptr};
  }
  return list;
}

}  // namespace

std::span<const ControllerTypeInfo> ControllerTypes() {
  static const ControllerTypeInfo* list = BuildTypeList();
  return {list, std::size(kDrivers)};
}

std::unique_ptr<CSerialController> CreateDriver(int controllerType, const ControllerContext& context) {
  for (const auto& entry : kDrivers) {
    // The first entry with a matching value wins.
    if (entry.value != controllerType) continue;
    if (entry.make) return entry.make(context);
    platform::LogWarning("Controller Type " + std::to_string(controllerType) + " (\"" +
                         entry.listText +
                         "\") has no driver in this build; running the simulated controller");
    return std::make_unique<CSimulated>(context);
  }
  platform::LogWarning("Controller Type " + std::to_string(controllerType) +
                       " is unknown; running the simulated controller");
  return std::make_unique<CSimulated>(context);
}

bool CreatesSimulatedDriver(int controllerType) {
  for (const auto& entry : kDrivers) {
    // The match is by the maker's address, so only the simulated maker or a null maker counts as
    // simulated.
    if (entry.value == controllerType) return entry.make == nullptr || entry.make == &Make<CSimulated>;
  }
  // An unlisted type also counts as simulated, which matches CreateDriver's fallback.
  return true;
}

int StoredControllerType(const std::filesystem::path& iniFile) {
  // A missing key gives 0, which is the JC Systems entry.
  return platform::IniFile(iniFile).GetInt("Communication", "Controller Type", 0);
}

DriverHost::DriverHost(ControllerContext context) : context_(std::move(context)) {}

DriverHost::~DriverHost() { Destroy(); }

CSerialController& DriverHost::Create() {
  Destroy();
  platform::IniFile ini(context_.iniFile);
  controllerType_ = StoredControllerType(context_.iniFile);
  driver_ = CreateDriver(controllerType_, context_);
  // A missing key gives 1, and any nonzero value is stored as 1.
  driver_->useDeviationCascade = ini.GetInt("Communication", "UseDeviationCascade", 1) != 0 ? 1 : 0;
  // Connected before the start: the first poll runs at once and its notification is
  // what keeps the polls going.
  driver_->SetPollDoneHandler(pollDone_);
  // The cast is null when inline serving is off or the driver is not a simulated chamber. Only
  // then does the worker start.
  inlineSimulated_ = serveSimulatedInline_ ? dynamic_cast<CSimulated*>(driver_.get()) : nullptr;
  if (inlineSimulated_) {
    // What the worker would do before its first poll.
    driver_->Configure();
    driver_->OpenPort();
  } else {
    driver_->Start();
  }
  return *driver_;
}

void DriverHost::Destroy() {
  if (!driver_) return;
  // The worker is stopped and joined before the driver is deleted.
  driver_->Stop();
  // Cleared so it never points into a deleted driver.
  inlineSimulated_ = nullptr;
  driver_.reset();
}

void DriverHost::SetPollDoneHandler(std::function<void()> handler) {
  pollDone_ = std::move(handler);
  // The handler is also kept, so every later Create passes it to the new driver.
  if (driver_) driver_->SetPollDoneHandler(pollDone_);
}

}  // namespace kelvora::controllers
