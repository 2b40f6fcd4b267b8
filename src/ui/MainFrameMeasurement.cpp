// The main frame's measurement device: its bars follow the open test and the device,
// the I/O check and cold-junction windows, the device notice and manual reset, the
// I/O update's notices, and what the Parameters page needs of the device.
#include <QAction>
#include <QStatusBar>
#include <algorithm>

#include "chamber/ChamberDoc.h"
#include "daq/DaqSystem.h"
#include "daq/MeasurementUpdate.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/MainFrame.h"
#include "ui/NoticeMessage.h"
#include "ui/bars/CColdJunctionValues.h"
#include "ui/bars/CExtraAccels.h"
#include "ui/bars/CExtraTemps.h"
#include "ui/bars/CIOCheck.h"
#include "ui/bars/CRepShockControlButtons.h"

namespace kelvora::ui {
namespace {

// Text shown by the I/O check window, the device notice and Manual Reset when the station has no
// measurement device.
constexpr const char* kNoDevice = "No measurement device";

// The back end's device names, listed as "Dev1, Dev2".
std::vector<std::string> SplitDeviceList(const std::string& list) {
  // Splits on commas, trims each piece and drops empty ones, so "Dev1, ,Dev2," gives {"Dev1",
  // "Dev2"} and an empty list gives no names.
  std::vector<std::string> names;
  std::size_t start = 0;
  // The bound includes list.size() so the piece after the last comma is read. When no comma is
  // left, find returns npos, which min clamps to the size, and start then passes the size, which
  // ends the loop.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string name(platform::TrimSpace(std::string_view(list).substr(start, comma - start)));
    if (!name.empty()) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

}  // namespace

// Each action is parented to the frame, connected to its member slot and stored in actions_ under
// its command.
void CMainFrame::BuildMeasurementActions() {
  const struct {
    Command command;
    const char* text;
    void (CMainFrame::*slot)();
  } actions[] = {
      {Command::IOCheck, "&I/O Check...", &CMainFrame::OnIOCheck},
      {Command::ColdJunctionValues, "&Cold-Junction Values...", &CMainFrame::OnColdJunctionValues},
      {Command::DeviceNotice, "Device &Notice", &CMainFrame::OnDeviceNotice},
      {Command::ManualReset, "Manual &Reset", &CMainFrame::OnManualReset},
  };
  for (const auto& a : actions) {
    auto* action = new QAction(a.text, this);
    connect(action, &QAction::triggered, this, a.slot);
    actions_[a.command] = action;
  }
}

QString CMainFrame::NoticeCaption() const { return QString::fromStdString(ctx_.settings.applicationName); }

// Returns a default state, with present left false, when the station has no device; otherwise it
// copies the device's configuration, back-end name and both counter sets.
MeasurementDeviceState CMainFrame::measurementState() const {
  MeasurementDeviceState state;
  daq::DaqSystem* device = station_->daq();
  if (!device) return state;
  state.present = true;
  state.configured = device->configured();
  state.backend = device->backend().Name();
  state.vibration = device->vibrationCounters();
  state.temperature = device->temperatureCounters();
  return state;
}

// The document may be null when no test is open. Every dock in extraBars_ must be a ChannelBar,
// because the cast is not checked.
void CMainFrame::RefreshMeasurementBars() {
  const chamber::CChamberDoc* doc = document();
  for (QDockWidget* dock : extraBars_) {
    // Hidden bars cost nothing: they catch up when shown.
    if (dock->isVisible()) static_cast<ChannelBar*>(dock)->Refresh(doc, ctx_.settings.units);
  }
  // The rep-shock bar follows the same rule and only refreshes when visible.
  if (repShockBar_->isVisible()) repShockBar_->ShowDevice(measurementState());
}

// With no parent this is the frame's single I/O check: an open one is brought forward and
// returned. With a parent (the Parameters page through link.ioCheck) a new, untracked window opens
// each time.
CIOCheck* CMainFrame::OpenIOCheck(QWidget* parent) {
  const bool own = parent == nullptr;
  if (own && ioCheck_) {
    ioCheck_->showNormal();
    ioCheck_->raise();
    ioCheck_->activateWindow();
    return ioCheck_;
  }
  // The status callback looks up station_->daq() on every call, so a device that comes or goes
  // shows in the next report.
  auto* window = new CIOCheck(
      [this] {
        daq::DaqSystem* device = station_->daq();
        return device ? device->StatusReport() : std::string(kNoDevice);
      },
      own ? this : parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (own) ioCheck_ = window;
  window->show();
  return window;
}

CIOCheck* CMainFrame::ioCheckWindow() const { return ioCheck_; }
CColdJunctionValues* CMainFrame::coldJunctionWindow() const { return coldJunction_; }

// Only one cold-junction window exists at a time; a second request brings the open one forward.
void CMainFrame::OnColdJunctionValues() {
  if (coldJunction_) {
    coldJunction_->showNormal();
    coldJunction_->raise();
    return;
  }
  CColdJunctionValues::Source source;
  // Returns no values when the station has no device.
  source.values = [this]() -> std::optional<CColdJunctionValues::Values> {
    daq::DaqSystem* device = station_->daq();
    if (!device) return std::nullopt;
    return device->ColdJunctionTemperatures();
  };
  // Labels come from the open test's first kChannels temperature labels, converted from
  // Windows-1252 to UTF-8. They stay empty when no test is open.
  source.labels = [this] {
    std::array<QString, CColdJunctionValues::kChannels> labels;
    if (const chamber::CChamberDoc* doc = document()) {
      for (std::size_t c = 0; c < labels.size(); ++c) {
        labels[c] = QString::fromStdString(platform::Cp1252ToUtf8(chamber::FixedText(doc->tempLabels[c])));
      }
    }
    return labels;
  };
  coldJunction_ = new CColdJunctionValues(std::move(source), ctx_.settings.units, this);
  coldJunction_->setAttribute(Qt::WA_DeleteOnClose);
  coldJunction_->show();
}

// A new notice opens on every request and is not tracked. Its text comes from the measurement
// update, or kNoDevice when there is none.
void CMainFrame::OnDeviceNotice() {
  const daq::MeasurementUpdate* update = station_->measurementUpdate();
  const std::string text = update ? update->NoticeText() : std::string(kNoDevice);
  (new CNoticeMessage(QString::fromStdString(text), NoticeCaption(), this))->show();
}

// The status bar message clears after 5000 ms, that is five seconds.
void CMainFrame::OnManualReset() {
  daq::MeasurementUpdate* update = station_->measurementUpdate();
  if (!update) {
    ctx_.prompt->Notice(kNoDevice);
    return;
  }
  update->ManualReset();
  statusBar()->showMessage("Manual Reset: the measurement device is set up again", 5000);
}

void CMainFrame::ShowMeasurementNotice(daq::IoKind kind, const std::string& text) {
  // The slot is a reference into ioNotices_, so assigning the new notice below records it for its
  // kind.
  QPointer<CNoticeMessage>& slot = ioNotices_[static_cast<std::size_t>(kind)];
  if (slot) {   // one per kind: the open one stays in front
    slot->raise();
    return;
  }
  auto* notice = new CNoticeMessage(QString::fromStdString(text), NoticeCaption(), this);
  slot = notice;
  // The update is looked up when the notice closes, not when it opens, because by then it may be
  // gone.
  connect(notice, &QDialog::finished, this, [this, kind] {
    if (daq::MeasurementUpdate* update = station_->measurementUpdate()) update->NoticeClosed(kind);
  });
  notice->show();
}

// Null when no notice of that kind is open.
CNoticeMessage* CMainFrame::measurementNotice(daq::IoKind kind) const {
  return ioNotices_[static_cast<std::size_t>(kind)];
}

// The two tool windows are deleted outright. Open notices stay on screen, but their link to the
// frame is cut, so closing one later no longer calls NoticeClosed.
void CMainFrame::CloseMeasurementWindows() {
  delete ioCheck_.data();
  delete coldJunction_.data();
  for (QPointer<CNoticeMessage>& notice : ioNotices_) {
    if (notice) disconnect(notice, nullptr, this, nullptr);
  }
}

void CMainFrame::LinkMeasurementDevice(ConfigSheetLink& link) {
  // The list is read fresh from the device each time the sheet asks.
  link.measurementDevices = [this] {
    daq::DaqSystem* device = station_->daq();
    return device ? SplitDeviceList(device->deviceList()) : std::vector<std::string>{};
  };
  // The device takes the names when the set-up is applied after the sheet closes; here
  // it only says whether it would: an empty name (unused) or one its back end lists.
  link.useMeasurementDevice = [this](DeviceRole, int, const std::string& name) {
    // An unused (empty) name, or no device at all, is accepted. Otherwise the match is exact: with
    // names {"Dev1", "Dev2"}, "Dev1" passes and "dev1" or "Dev3" fails.
    daq::DaqSystem* device = station_->daq();
    if (!device || name.empty()) return true;
    const std::vector<std::string> names = SplitDeviceList(device->deviceList());
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Passing the sheet's parent opens a separate, untracked window rather than the frame's own.
  link.ioCheck = [this](QWidget* parent) { OpenIOCheck(parent); };
}

}  // namespace kelvora::ui
