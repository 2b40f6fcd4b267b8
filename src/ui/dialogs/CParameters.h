#pragma once
// The "Configuration" page of the configuration sheet: the chamber controller and its
// serial line, the measurement devices, the I/O update rate and the dew-point override.
// Applying writes chamber.ini and tells the owner whether the driver must be re-created.
#include "ui/config/ConfigPage.h"
#include "ui/config/ConfigSheetLink.h"
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

struct ParametersHooks {
  // Serial devices present; by default the machine's.
  std::function<std::vector<std::string>()> serialDevices;
  // Measurement device names; none: the lists hold only the stored names.
  std::function<std::vector<std::string>()> measurementDevices;
  // Offers a chosen device (empty: none) to the measurement object; false refuses it,
  // and the stored name is then kept.
  std::function<bool(DeviceRole role, int index, const std::string& name)> useDevice;
  // The clamped "IO Update Rate" for the I/O update.
  std::function<void(int milliseconds)> ioUpdateRate;
  // The measurement device's log switched on or off.
  std::function<void(bool on)> logging;
  // After a write: whether the controller driver must be re-created.
  std::function<void(bool recreateDriver)> applied;
};

// The item value that marks the simulated device in the first vibration list.
inline constexpr int kSimulatedDeviceValue = 0xFFFFFF;

class CParameters : public ConfigPage {
  Q_OBJECT

 public:
  CParameters(std::string iniPath, platform::Prompt& prompt, ParametersHooks hooks = {},
              QWidget* parent = nullptr);

  // Writes the page when something on it changed. False when an entry was refused (the
  // page stays as it is) or nothing was written.
  bool Apply() override;
  bool changed() const override { return changed_; }
  // The controller and its line are calibration matters: an operator may not change them.
  PageGuard guard() const override { return PageGuard::Calibrate; }

  // The "Controller Type" value selected, or -1 when none is.
  int selectedControllerType() const;
  void SelectControllerType(int value);

 private:
  void Load();
  void ControllerChanged();
  void DewOverrideToggled();
  void VibrationDevice0Changed();
  void MarkChanged() { changed_ = true; }
  QComboBox* DeviceList(const char* name, DeviceRole role, int index);
  bool ApplyPort();
  void ApplyDevices();

  std::string iniPath_;
  platform::Prompt& prompt_;
  ParametersHooks hooks_;
  bool loading_ = false;
  bool changed_ = false;

  QComboBox* controller_;
  QComboBox* cascade_;
  QComboBox* port_;
  QComboBox* baud_;
  QComboBox* byteSize_;
  QComboBox* stopBits_;
  QComboBox* parity_;
  QLineEdit* ioUpdateRate_;
  QCheckBox* logging_;
  QCheckBox* dewOverride_;
  QLineEdit* dewOffset_;
  struct DeviceEntry {
    QComboBox* list;
    DeviceRole role;
    int index;
    std::string key;
  };
  std::vector<DeviceEntry> devices_;
  int storedController_ = 0;
  int storedCascade_ = 0;
  QString storedPort_;
};

// The rules the page applies to a controller value.
bool CascadeSelectable(int controllerType);
bool DewOverrideOffered(int controllerType);
int ClampIoUpdateRate(long long milliseconds);

}  // namespace kelvora::ui
