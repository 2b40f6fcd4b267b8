#pragma once
// Which driver a stored "Controller Type" makes, and the owner that keeps the one
// running driver and replaces it when the selection changes.
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "controllers/SerialController.h"

namespace kelvora::controllers {

class CSimulated;

struct ControllerTypeInfo {
  int value;             // stored as [Communication] "Controller Type"
  const char* listText;  // text of the selection list
  bool available;        // a driver exists in this build
};

// Every controller type, in the order of the selection list.
std::span<const ControllerTypeInfo> ControllerTypes();

// The driver for a stored type. A type that is unknown, or whose driver is not in this
// build, is logged and gets the simulated chamber. Not started.
std::unique_ptr<CSerialController> CreateDriver(int controllerType, const ControllerContext& context);

// Whether CreateDriver gives the simulated chamber for this type (its own type, or one
// without a driver). Only that driver may pace itself on a virtual clock; a real
// controller's protocol pauses are real time.
bool CreatesSimulatedDriver(int controllerType);

// "Controller Type" as stored in the [Communication] section of this chamber.ini.
int StoredControllerType(const std::filesystem::path& iniFile);

// Owns the running driver: creation reads "Controller Type" and "UseDeviationCascade"
// from [Communication], starts the worker and waits for it; destruction stops and joins
// it before deleting. The poll-done handler is kept and reconnected to each new driver.
class DriverHost {
 public:
  explicit DriverHost(ControllerContext context);
  ~DriverHost();
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;

  // Creates and starts the driver of the stored selection (a running one is destroyed
  // first). Returns the new driver.
  CSerialController& Create();
  void Destroy();
  // After a configuration change: stop, join and delete the old driver, create the new.
  CSerialController& Recreate() { return Create(); }

  CSerialController* driver() const { return driver_.get(); }
  // "Controller Type" as read at the last creation.
  int controllerType() const { return controllerType_; }
  // Runs on the dispatcher's thread after every poll of whichever driver is current.
  void SetPollDoneHandler(std::function<void()> handler);
  // From now on a simulated chamber is created without its worker (configured and
  // opened at once): its owner serves the polls on its own thread.
  void SetServeSimulatedInline(bool on) { serveSimulatedInline_ = on; }
  // The current driver when it is a simulated chamber without a worker.
  CSimulated* inlineSimulated() const { return inlineSimulated_; }

 private:
  ControllerContext context_;
  std::unique_ptr<CSerialController> driver_;
  std::function<void()> pollDone_;
  int controllerType_ = 0;
  bool serveSimulatedInline_ = false;
  CSimulated* inlineSimulated_ = nullptr;
};

}  // namespace kelvora::controllers
