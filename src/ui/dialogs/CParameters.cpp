/*
 * Builds the controller, serial-line, device and system widgets of the configuration page, then
 * fills them from the ini file at iniPath_ in Load, while loading_ stops the change handlers from
 * marking the page. Each user change sets changed_. Apply refuses a bad baud rate or port before
 * writing anything, then writes every value and calls the owner's hooks. The stored fields
 * remember what the ini held, so Apply can skip an unchanged port and report whether the
 * controller type or cascade setting changed, which asks for the driver to be re-created.
 */
#include "ui/dialogs/CParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "controllers/DriverFactory.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortSetup.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

constexpr const char* kCommunication = "Communication";
constexpr const char* kSystemParameters = "System Parameters";
// PortNumberOf tries every number from 1 up to this value, so the path of a higher-numbered port
// is stored as a named device.
constexpr int kHighestPortNumber = 256;

// The ini holds Windows-1252 text; Q and Cp convert it to and from the UTF-8 that Qt uses.
QString Q(const std::string& cp1252) { return QString::fromStdString(platform::Cp1252ToUtf8(cp1252)); }
std::string Cp(const QString& text) { return platform::Utf8ToCp1252(text.toStdString()); }

// The port number whose device path this is, or 0 for any other device.
int PortNumberOf(const QString& device) {
  // The first number whose path matches wins, at a cost of up to 256 path lookups per call.
  for (int n = 1; n <= kHighestPortNumber; ++n) {
    if (device == QString::fromStdString(platform::DevicePathForPort(n))) return n;
  }
  return 0;
}

// A device path typed by the operator is stored as a settings value: it must be one
// line of printable text naming something under /dev.
bool PlausibleDevicePath(const QString& path) {
  // For example /dev/ttyUSB0 passes, while a path with an embedded newline or a DEL character is
  // refused.
  if (!path.startsWith("/dev/") || path.size() > 200) return false;
  return std::none_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c == QChar(0x7F); });
}

void SelectByData(QComboBox* box, int value) {
  // A value missing from the list gives index -1, which leaves nothing selected rather than a
  // wrong item.
  box->setCurrentIndex(box->findData(value));
}

}  // namespace

bool CascadeSelectable(int t) { return t == 2 || t == 4 || t == 6 || t == 7 || t == 8; }
bool DewOverrideOffered(int t) { return !(t == 2 || t == 4 || t == 5); }

int ClampIoUpdateRate(long long milliseconds) {
  // For example 20000 becomes 10000 and -5 becomes 0.
  return static_cast<int>(std::clamp<long long>(milliseconds, 0, 10000));
}

CParameters::CParameters(std::string iniPath, platform::Prompt& prompt, ParametersHooks hooks,
                         QWidget* parent)
    : ConfigPage(parent), iniPath_(std::move(iniPath)), prompt_(prompt), hooks_(std::move(hooks)) {
  setWindowTitle("Configuration");
  // Set before Load, which calls it to fill the port list.
  if (!hooks_.serialDevices) hooks_.serialDevices = [] { return platform::ListSerialDevices(); };

  auto* controllerBox = new QGroupBox("Chamber Controller", this);
  auto* controllerForm = new QFormLayout(controllerBox);
  controller_ = new QComboBox(controllerBox);
  controller_->setObjectName("controllerType");
  for (const auto& type : controllers::ControllerTypes()) {
    controller_->addItem(Q(type.listText), type.value);
  }
  controllerForm->addRow("Controller", controller_);
  cascade_ = new QComboBox(controllerBox);
  cascade_->setObjectName("cascade");
  cascade_->addItem("Off", 0);
  cascade_->addItem("On", 1);
  controllerForm->addRow("Deviation Cascade", cascade_);

  auto* serialBox = new QGroupBox("Serial Port", this);
  auto* serialForm = new QFormLayout(serialBox);
  port_ = new QComboBox(serialBox);
  port_->setObjectName("commPort");
  port_->setEditable(true);
  port_->setInsertPolicy(QComboBox::NoInsert);
  serialForm->addRow("Port", port_);
  baud_ = new QComboBox(serialBox);
  baud_->setObjectName("baudRate");
  baud_->setEditable(true);
  for (const char* rate : {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}) baud_->addItem(rate);
  serialForm->addRow("Baud Rate", baud_);
  byteSize_ = new QComboBox(serialBox);
  byteSize_->setObjectName("byteSize");
  for (const char* bits : {"5", "6", "7", "8"}) byteSize_->addItem(bits);
  serialForm->addRow("Data Bits", byteSize_);
  stopBits_ = new QComboBox(serialBox);
  stopBits_->setObjectName("stopBits");
  for (const char* bits : {"1", "2"}) stopBits_->addItem(bits);
  serialForm->addRow("Stop Bits", stopBits_);
  parity_ = new QComboBox(serialBox);
  parity_->setObjectName("parity");
  // Stored as its first letter, which is what the line set-up reads.
  for (const auto& [text, letter] : {std::pair{"None", "n"}, {"Even", "e"}, {"Odd", "o"}, {"Mark", "m"}, {"Space", "s"}}) {
    parity_->addItem(text, QString(letter));
  }
  serialForm->addRow("Parity", parity_);

  auto* deviceBox = new QGroupBox("Measurement Devices", this);
  auto* deviceForm = new QFormLayout(deviceBox);
  // The vibration lists are created first, so devices_[0] is the first vibration list;
  // VibrationDevice0Changed and the connection below rely on that.
  for (int d = 0; d < 4; ++d) {
    deviceForm->addRow(QString("Vibration %1").arg(d + 1),
                       DeviceList(qPrintable(QString("vib%1").arg(d)), DeviceRole::Vibration, d));
  }
  deviceForm->addRow("Temperature", DeviceList("temp0", DeviceRole::Temperature, 0));
  deviceForm->addRow("Digital Inputs", DeviceList("di0", DeviceRole::DigitalInputs, 0));
  deviceForm->addRow("Output", DeviceList("output0", DeviceRole::Output, 0));

  auto* systemBox = new QGroupBox("System", this);
  auto* systemForm = new QFormLayout(systemBox);
  ioUpdateRate_ = new QLineEdit(systemBox);
  ioUpdateRate_->setObjectName("ioUpdateRate");
  systemForm->addRow("IO Update Rate (ms)", ioUpdateRate_);
  logging_ = new QCheckBox("Log measurement device events", systemBox);
  logging_->setObjectName("enableLogging");
  systemForm->addRow(logging_);
  dewOverride_ = new QCheckBox("Dew Point Override", systemBox);
  dewOverride_->setObjectName("dewOverride");
  dewOffset_ = new QLineEdit(systemBox);
  dewOffset_->setObjectName("dewOffset");
  auto* dewRow = new QHBoxLayout;
  dewRow->addWidget(dewOverride_);
  dewRow->addWidget(dewOffset_);
  systemForm->addRow(dewRow);

  auto* left = new QVBoxLayout;
  left->addWidget(controllerBox);
  left->addWidget(serialBox);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(deviceBox);
  right->addWidget(systemBox);
  right->addStretch();
  auto* columns = new QHBoxLayout(this);
  columns->addLayout(left);
  columns->addLayout(right);

  // Signals are connected only after Load, so filling the widgets marks nothing as changed.
  Load();

  connect(controller_, &QComboBox::currentIndexChanged, this, [this] { ControllerChanged(); });
  connect(dewOverride_, &QCheckBox::toggled, this, [this] { DewOverrideToggled(); });
  connect(logging_, &QCheckBox::toggled, this, [this] { if (!loading_) MarkChanged(); });
  connect(devices_[0].list, &QComboBox::currentIndexChanged, this, [this] { VibrationDevice0Changed(); });
  for (QComboBox* box : {cascade_, port_, baud_, byteSize_, stopBits_, parity_}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) MarkChanged(); });
    connect(box, &QComboBox::editTextChanged, this, [this] { if (!loading_) MarkChanged(); });
  }
  for (const auto& entry : devices_) {
    connect(entry.list, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) MarkChanged(); });
  }
  for (QLineEdit* edit : {ioUpdateRate_, dewOffset_}) {
    // textEdited fires only when the user types, not on setText, so no loading_ check is needed.
    connect(edit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
  }
}

QComboBox* CParameters::DeviceList(const char* name, DeviceRole role, int index) {
  auto* list = new QComboBox(this);
  list->setObjectName(name);
  list->setMinimumContentsLength(14);
  const char* prefix = role == DeviceRole::Vibration ? "VIB"
                     : role == DeviceRole::Temperature ? "TEMP"
                     : role == DeviceRole::DigitalInputs ? "DI" : "OUTPUT";
  // The ini key is the role prefix plus the index; the vibration list with index 2 is stored as
  // VIB2.
  devices_.push_back({list, role, index, platform::FormatC("%s%d", prefix, index)});
  return list;
}

void CParameters::Load() {
  loading_ = true;
  const platform::IniFile ini(iniPath_);

  storedController_ = ini.GetInt(kCommunication, "Controller Type", 0);
  SelectByData(controller_, storedController_);
  // Any non-zero value becomes 1, so it equals the combo index and Apply can compare it with
  // currentIndex.
  storedCascade_ = ini.GetInt(kCommunication, "UseDeviationCascade", 0) != 0 ? 1 : 0;
  cascade_->setCurrentIndex(storedCascade_);

  for (const std::string& device : hooks_.serialDevices()) port_->addItem(Q(device));
  const platform::PortSettings port = platform::ReadPortSettings(ini, kCommunication);
  storedPort_ = Q(port.device);
  // A stored device that is not in the present list is added so it stays shown. An empty one is
  // not added; findText then selects nothing and the edit text stays empty.
  if (port_->findText(storedPort_) < 0 && !storedPort_.isEmpty()) port_->addItem(storedPort_);
  port_->setCurrentIndex(port_->findText(storedPort_));
  port_->setEditText(storedPort_);

  baud_->setEditText(QString::number(static_cast<unsigned>(ini.GetInt(kCommunication, "BaudRate", 9600))));
  // setCurrentText selects only a matching item, so a stored size with no item leaves the current
  // item as it was.
  byteSize_->setCurrentText(QString::number(static_cast<unsigned>(ini.GetInt(kCommunication, "ByteSize", 8))));
  stopBits_->setCurrentText(QString::number(static_cast<unsigned>(ini.GetInt(kCommunication, "StopBits", 1))));
  const std::string parity = platform::ToLowerAscii(ini.GetString(kCommunication, "Parity", "n"));
  // Only the first letter counts: "Even" or "E" selects Even. An unknown letter gives -1, which
  // falls back to None at index 0.
  const int parityIndex = parity_->findData(QString(parity.empty() ? 'n' : parity[0]));
  parity_->setCurrentIndex(parityIndex < 0 ? 0 : parityIndex);

  std::vector<std::string> names;
  if (hooks_.measurementDevices) names = hooks_.measurementDevices();
  for (auto& entry : devices_) {
    // Item 0 is the blank entry for no device, with data 0. Listed names carry 1, and the
    // simulated entry carries its own value.
    entry.list->addItem(QString(), 0);
    for (const std::string& name : names) entry.list->addItem(Q(name), 1);
    if (entry.role == DeviceRole::Vibration && entry.index == 0) {
      entry.list->addItem("Simulated", kSimulatedDeviceValue);
    }
    const QString stored = Q(ini.GetString(kSystemParameters, entry.key, ""));
    // An empty stored name matches the blank item 0.
    int at = entry.list->findText(stored);
    if (at < 0 && !stored.isEmpty()) {
      // A device stored earlier but not present now stays selectable, so applying the
      // page does not forget it.
      entry.list->addItem(stored, 1);
      at = entry.list->count() - 1;
    }
    entry.list->setCurrentIndex(std::max(0, at));
  }

  ioUpdateRate_->setText(QString::number(ini.GetInt(kSystemParameters, "IO Update Rate", 5000)));
  logging_->setChecked(ini.GetInt(kSystemParameters, "Enable Logging", 1) == 1);
  dewOverride_->setChecked(ini.GetInt(kSystemParameters, "Dew Override", 0) != 0);
  // %8.6f pads to eight characters, so the text is trimmed; 1.5 shows as 1.500000.
  dewOffset_->setText(QString::fromStdString(
      platform::FormatC("%8.6f", ini.GetReal(kSystemParameters, "Dew Offset", "0"))).trimmed());

  // The rules run while loading_ is still set, so their changes do not mark the page; changed_ is
  // cleared last.
  ControllerChanged();
  DewOverrideToggled();
  loading_ = false;
  changed_ = false;
}

int CParameters::selectedControllerType() const {
  const QVariant data = controller_->currentData();
  // currentData is invalid when no item is selected, for example when the stored type is not in
  // the list.
  return data.isValid() ? data.toInt() : -1;
}

void CParameters::SelectControllerType(int value) { SelectByData(controller_, value); }

void CParameters::ControllerChanged() {
  const int type = selectedControllerType();
  cascade_->setEnabled(CascadeSelectable(type));
  const bool offered = DewOverrideOffered(type);
  dewOverride_->setVisible(offered);
  // Unchecking the hidden override makes Apply store mode 0 for a controller that does not offer
  // it.
  if (!offered) dewOverride_->setChecked(false);
  DewOverrideToggled();
  if (!loading_) MarkChanged();
}

void CParameters::DewOverrideToggled() {
  // By the rule, not by isVisible: that is false until the page is shown.
  dewOffset_->setVisible(DewOverrideOffered(selectedControllerType()) && dewOverride_->isChecked());
  if (!loading_) MarkChanged();
}

void CParameters::VibrationDevice0Changed() {
  if (loading_) return;
  // Only the Simulated entry gets this handling; other choices reach only the generic change
  // handler.
  if (devices_[0].list->currentData().toInt() != kSimulatedDeviceValue) return;
  // Selecting type 3 fires ControllerChanged. Clearing the other three vibration lists to their
  // blank item fires their change handlers, which mark the page.
  SelectControllerType(3);
  for (int d = 1; d < 4; ++d) devices_[d].list->setCurrentIndex(0);
}

bool CParameters::ApplyPort() {
  const QString device = port_->currentText().trimmed();
  // An unchanged port writes nothing, so whichever key the ini already uses is left alone.
  if (device == storedPort_) return true;
  const platform::IniFile ini(iniPath_);
  const int number = PortNumberOf(device);
  // A device that matches a numbered port is stored as the number, and any Comm Device key is
  // removed so only the number remains.
  if (number > 0) {
    ini.WriteInt(kCommunication, "Comm Port", number);
    if (ini.Find(kCommunication, "Comm Device")) ini.DeleteKey(kCommunication, "Comm Device");
  } else {
    if (!PlausibleDevicePath(device)) {
      prompt_.Show("The serial port must be a device such as /dev/ttyUSB0", "Error",
                   platform::Buttons::Ok, platform::Icon::Error, true);
      return false;
    }
    // On this path Comm Port is left as it was; only Comm Device is written.
    ini.WriteString(kCommunication, "Comm Device", Cp(device));
  }
  // Remembered only after a successful write, so a refused path is checked again on the next
  // Apply.
  storedPort_ = device;
  return true;
}

void CParameters::ApplyDevices() {
  const platform::IniFile ini(iniPath_);
  // Every entry is offered and written on each Apply, not only the lists the user changed.
  for (const auto& entry : devices_) {
    // Index 0 (blank) or -1 (nothing selected) stores an empty name.
    const std::string name = entry.list->currentIndex() <= 0 ? std::string() : Cp(entry.list->currentText());
    if (hooks_.useDevice && !hooks_.useDevice(entry.role, entry.index, name)) continue;
    ini.WriteString(kSystemParameters, entry.key, name);
  }
}

bool CParameters::Apply() {
  if (!changed_) return false;
  // Entries are checked before anything is written, so a refusal writes nothing.
  bool baudOk = false;
  const unsigned baud = baud_->currentText().trimmed().toUInt(&baudOk);
  // toUInt fails on text such as "fast" or "-1", and 0 is refused as well; "9600 " passes after
  // the trim.
  if (!baudOk || baud == 0) {
    prompt_.Show("The baud rate must be a number", "Error", platform::Buttons::Ok,
                 platform::Icon::Error, true);
    return false;
  }
  // The port is the only other entry that can refuse, and it writes only once its own check
  // passes.
  if (!ApplyPort()) return false;

  const platform::IniFile ini(iniPath_);
  bool recreate = false;
  const int type = selectedControllerType();
  // -1 (no type selected) leaves the stored type as it is.
  if (type >= 0 && type != storedController_) {
    ini.WriteInt(kCommunication, "Controller Type", type);
    storedController_ = type;
    recreate = true;
  }
  if (cascade_->currentIndex() != storedCascade_) {
    storedCascade_ = cascade_->currentIndex();
    ini.WriteString(kCommunication, "UseDeviationCascade", platform::FormatC("%d", storedCascade_));
    // A changed type or cascade setting makes the owner re-create the driver through the applied
    // hook.
    recreate = true;
  }

  const std::string rateText = Cp(ioUpdateRate_->text().trimmed());
  errno = 0;
  // strtoll reads only leading digits: "250ms" gives 250 and "abc" gives 0.
  long long rate = std::strtoll(rateText.c_str(), nullptr, 10);
  // Out of range, the sign decides the result: a huge positive number becomes 10000 and a huge
  // negative one becomes 0.
  if (errno == ERANGE) rate = rateText.starts_with('-') ? 0 : 10000;
  const int clamped = ClampIoUpdateRate(rate);
  // The field is rewritten with the value actually stored.
  ioUpdateRate_->setText(QString::number(clamped));
  ini.WriteInt(kSystemParameters, "IO Update Rate", clamped);
  if (hooks_.ioUpdateRate) hooks_.ioUpdateRate(clamped);

  ApplyDevices();
  ini.WriteInt(kSystemParameters, "Enable Logging", logging_->isChecked() ? 1 : 0);
  if (hooks_.logging) hooks_.logging(logging_->isChecked());

  ini.WriteString(kCommunication, "Parity", parity_->currentData().toString().toStdString());
  ini.WriteString(kCommunication, "BaudRate", platform::FormatC("%u", baud));
  ini.WriteString(kCommunication, "ByteSize", Cp(byteSize_->currentText()));
  ini.WriteString(kCommunication, "StopBits", Cp(stopBits_->currentText()));

  // The check box switches the dew-point rules on or off; a mode chosen earlier (warn,
  // hold or raise) is kept while it stays on.
  const int storedMode = std::clamp(ini.GetInt(kSystemParameters, "Dew Override", 0), 0, 3);
  // For example, a stored 2 with the box checked stays 2, a stored 0 becomes 1, and an unchecked
  // box writes 0; stored values above 3 are first clamped to 3.
  const int mode = dewOverride_->isChecked() ? (storedMode > 0 ? storedMode : 1) : 0;
  ini.WriteInt(kSystemParameters, "Dew Override", mode);
  const double offset = platform::ParseDoubleLikeAtof(Cp(dewOffset_->text()));
  ini.WriteString(kSystemParameters, "Dew Offset", platform::FormatC("%8.6f", offset));

  // Cleared before the applied hook runs, so the hook sees the page as saved.
  changed_ = false;
  if (hooks_.applied) hooks_.applied(recreate);
  return true;
}

}  // namespace kelvora::ui
