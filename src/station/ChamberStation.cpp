/*
 * Ties together, for one station, the controller driver, the measurement device, the open chamber
 * test with its run engine, the main cycle and the status output. The constructor makes the driver
 * and the status sender first, then the main cycle, whose hooks reach remote_ and testSchedule_
 * made just after it, and last the measurement seat. A test is installed by building its document
 * and then the limit check, dew-point check and run engine around it, and is taken down in the
 * reverse order. Observers hear of each change through Notify, and Tick serves the measurement
 * seat, the main cycle and the inline polls, in that order.
 */
#include "station/ChamberStation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "analysis/AnalysisSettings.h"
#include "automation/RemoteControl.h"
#include "automation/TestSchedule.h"
#include "chamber/ChamberDoc.h"
#include "chamber/DewPoint.h"
#include "chamber/Limits.h"
#include "chamber/LiveTest.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "controllers/DriverFactory.h"
#include "controllers/SerialController.h"
#include "daq/DaqSystem.h"
#include "daq/DigitalInputs.h"
#include "output/ReportTags.h"
#include "output/StatusMessage.h"
#include "output/StatusSender.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "station/InlinePolls.h"
#include "station/MeasurementSeat.h"
#include "station/StarterProfile.h"

namespace kelvora::station {
namespace {

bool IsTestFileName(const std::string& path) {
  // The last dot anywhere in the path is taken, so a name with no extension in a dotted folder
  // gives a text that is no test extension and is refused.
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string ext = platform::ToLowerAscii(path.substr(dot + 1));
  // Compared in lower case: "run.QCP" passes, "run.qcp.bak" does not.
  return ext == "qcp" || ext == "qcd";
}

void TellFileError(platform::Prompt& prompt, const char* text) {
  prompt.Show(text, "File Message", platform::Buttons::Ok, platform::Icon::Error, true);
}

}  // namespace

ChamberStation::ChamberStation(StationContext context) : ctx_(std::move(context)) {
  // Zero or a negative setting falls back to 1000 ms.
  graphRefreshMs_ = ctx_.settings.graphUpdateMs > 0 ? ctx_.settings.graphUpdateMs : 1000;
  CreateDriver();
  StartStatusOutput();
  station::MainCycleHooks hooks;
  // The cycle treats the chamber as ready only when both a document and its engine exist.
  hooks.chamberReady = [this] { return doc_ && engine_; };
  // These hooks use testSchedule_ and remote_, which are made only below, so nothing may call them
  // before the constructor ends.
  hooks.scheduleStep = [this] { testSchedule_->ScheduleStep(); };
  hooks.remoteControl = [this] { remote_->ProcessRemoteControl(); };
  // The bars are copied as seats_ stands now; SetSeats copies them again whenever the seats
  // change.
  hooks.bars.assign(seats_.bars.begin(), seats_.bars.end());
  hooks.sendStatus = [this] { SendStatus(); };
  cycle_ = std::make_unique<station::MainCycle>(*ctx_.clock, schedule_, std::move(hooks));
  // Status output is on only when StartStatusOutput kept a sender.
  cycle_->SetStatusOutput(statusSender_ != nullptr);
  remote_ = std::make_unique<automation::RemoteControl>(*this);
  testSchedule_ = std::make_unique<automation::TestSchedule>(*this);
  // Last, because it ends in SetSeats, which uses remote_ and cycle_.
  ApplyMeasurementSetup();
}

ChamberStation::~ChamberStation() {
  // The driver's worker goes first: nothing may notify a run engine that is gone.
  inlinePolls_.reset();
  driverHost_.reset();
  // The measurement device's threads stop before the document it fills goes.
  if (measurement_) calibration_.Unsubscribe(measurement_->update());
  measurement_.reset();
  // The engine holds a reference to *doc_, so it goes before the document.
  engine_.reset();
  doc_.reset();
  if (statusSender_) statusSender_->Stop();
}

void ChamberStation::AddObserver(StationObserver* observer) { observers_.push_back(observer); }

void ChamberStation::RemoveObserver(StationObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <typename Call>
void ChamberStation::Notify(Call call) {
  // Loops over a copy, so an observer that adds or removes observers during the call does not
  // disturb the loop.
  for (StationObserver* o : std::vector<StationObserver*>(observers_)) call(*o);
}

void ChamberStation::SetSeats(StationSeats seats) {
  seats_ = std::move(seats);
  remote_->SetInputSource(seats_.digitalInputs);
  // The engine's hooks are rebuilt because MakeRunHooks reads the seats.
  cycle_->hooks().bars.assign(seats_.bars.begin(), seats_.bars.end());
  if (engine_) engine_->SetHooks(MakeRunHooks());
}

void ChamberStation::SetStartOffsetQuestion(std::function<std::optional<std::int64_t>(std::int64_t)> ask) {
  askStartOffset_ = std::move(ask);
  if (engine_) engine_->SetHooks(MakeRunHooks());
}

// Takes effect only when the next test is installed, since InstallDocument copies it into the run
// settings.
void ChamberStation::SetGraphRefreshMs(int ms) { graphRefreshMs_ = ms; }

// ---- the driver ----

void ChamberStation::CreateDriver() {
  controllers::ControllerContext context;
  context.iniFile = ctx_.folders.data + "chamber.ini";
  context.programFolder = ctx_.folders.program;
  context.dispatcher = ctx_.dispatcher;
  context.clock = ctx_.clock;
  context.randomSeed = ctx_.randomSeed;
  driverHost_ = std::make_unique<controllers::DriverHost>(context);
  // With lock-step the simulated controller is served inline instead of on its own thread.
  driverHost_->SetServeSimulatedInline(ctx_.lockStep);
  driverHost_->SetPollDoneHandler([this] { OnControllerPoll(); });
  driverHost_->Create();
  // An unknown controller type or a missing device must not pass for a working chamber.
  if (const std::string problem = driverHost_->StartProblem(); !problem.empty() && ctx_.prompt) {
    ctx_.prompt->Notice(problem);
  }
  // An inline simulated controller gets its polls from InlinePolls, which Tick serves.
  if (controllers::CSimulated* simulated = driverHost_->inlineSimulated()) {
    inlinePolls_ = std::make_unique<InlinePolls>(*simulated, *ctx_.clock, [this] { OnControllerPoll(); });
    inlinePolls_->Start();
  }
}

controllers::CSerialController* ChamberStation::driver() const {
  return driverHost_ ? driverHost_->driver() : nullptr;
}

// 0 without a driver host.
int ChamberStation::controllerType() const { return driverHost_ ? driverHost_->controllerType() : 0; }

std::string ChamberStation::controllerDescription() const {
  const controllers::CSerialController* drv = driver();
  if (!drv) return "no controller";
  std::string name = "type " + std::to_string(controllerType());
  for (const controllers::ControllerTypeInfo& info : controllers::ControllerTypes()) {
    // Every table entry is checked, so the last matching entry names it, as in "List text (type
    // 3)".
    if (info.value == controllerType()) name = std::string(info.listText) + " (" + name + ")";
  }
  if (driverHost_->inlineSimulated() || controllers::CreatesSimulatedDriver(controllerType())) {
    return name + ", no serial line";
  }
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  // A device named in the settings wins over the one derived from the port number.
  std::string device = ini.GetString("Communication", "Comm Device", "", 256);
  if (device.empty()) device = platform::DevicePathForPort(drv->commPort.load());
  return name + " on " + device + " at " + std::to_string(drv->baudRate.load()) + " baud";
}

void ChamberStation::OnControllerPoll() {
  controllers::CSerialController* drv = driver();
  if (!drv) return;
  if (measurement_) measurement_->SetAirTemperature(drv->tempPV[1].load());
  if (engine_) {
    engine_->OnControllerPoll();   // releases the next poll itself
  } else {
    drv->pollEvent.Set();          // no test open: keep the controller polled
  }
}

void ChamberStation::RecreateDriver() {
  // Observers are told before the engine loses its driver.
  Notify([](StationObserver& o) { o.DriverReplacing(); });
  // The engine is detached before the host makes the new driver, so it never reaches the old one.
  if (engine_) engine_->SetDriver(nullptr);
  inlinePolls_.reset();
  driverHost_->Recreate();
  if (controllers::CSimulated* simulated = driverHost_->inlineSimulated()) {
    inlinePolls_ = std::make_unique<InlinePolls>(*simulated, *ctx_.clock, [this] { OnControllerPoll(); });
    inlinePolls_->Start();
  }
  // Re-attached afterwards; driver() may be null when the new driver could not be made.
  if (engine_) engine_->SetDriver(driver());
}

void ChamberStation::ControllerSelectionChanged() {
  if (engine_ && engine_->IsRunning()) {
    engine_->Stop();
    // The stop code is recorded after the engine has stopped.
    chamber::RecordStopCode(*doc_, chamber::stopcode::kTestParametersChanged);
  }
  RecreateDriver();
  ApplyMeasurementSetup();
}

void ChamberStation::ChangeUnits(const config::UnitChoices& choices, const config::UnitFactors& factors) {
  // The run stops before the document's values are converted to the new units.
  Stop();
  const config::UnitFactors old = ctx_.settings.units;
  ctx_.settings.unitChoices = choices;
  ctx_.settings.units = factors;
  if (doc_) doc_->ConvertUnits(old, factors);
  // Set points and limits go out again in the new units.
  RecreateDriver();
}

void ChamberStation::ChangeCalibration(const config::Calibration& calibration, bool iepeChanged) {
  // Only a change of the IEPE setting stops the run and re-applies the measurement setup; any
  // other change is just published.
  if (iepeChanged) Stop();
  ctx_.settings.calibration = calibration;
  calibration_.Publish(calibration, iepeChanged);
  if (iepeChanged) ApplyMeasurementSetup();
}

// ---- the measurement device ----

daq::DaqSystem* ChamberStation::daq() const { return measurement_ ? measurement_->device() : nullptr; }

daq::MeasurementUpdate* ChamberStation::measurementUpdate() const {
  return measurement_ ? measurement_->update() : nullptr;
}

void ChamberStation::SetMeasurementNoticeHandler(std::function<void(daq::IoKind, const std::string&)> handler) {
  measurementNotice_ = std::move(handler);
}

daq::MeasurementContext ChamberStation::MakeMeasurementContext() {
  daq::MeasurementContext m;
  m.document = [this] { return doc_.get(); };
  m.engine = [this] { return engine_.get(); };
  m.controllerTempChannels = [this] {
    // The controller's channel count when a driver exists, else the document's, else 0.
    if (const controllers::CSerialController* drv = driver()) return drv->tempChannels.load();
    return doc_ ? doc_->tempChannels : 0;
  };
  // True only when the vendor links channels and a vibration link exists and is enabled.
  m.vibrationLinkSuppliesChannels = [this] {
    return analysis::LinkedChannelCount(ctx_.settings.vendor) > 0 && seats_.vibrationLink != nullptr &&
           seats_.vibrationLink->Enabled();
  };
  m.showNotice = [this](daq::IoKind kind, const std::string& text) {
    // A set handler takes every notice; the log and prompt are then not used.
    if (measurementNotice_) {
      measurementNotice_(kind, text);
      return;
    }
    platform::LogWarning(text);
    if (ctx_.prompt) ctx_.prompt->Notice(text);
  };
  return m;
}

void ChamberStation::ApplyMeasurementSetup() {
  const std::string iniPath = ctx_.folders.data + "chamber.ini";
  const MeasurementSetup setup = StoredMeasurementSetup(iniPath, calibration_.current());
  // An existing seat is only re-applied; its update stays subscribed and the seats stay as they
  // are.
  if (measurement_) {
    measurement_->Apply(setup, calibration_.current());
    return;
  }
  MeasurementSeatContext context;
  context.clock = ctx_.clock;
  context.lockStep = ctx_.lockStep;
  context.randomSeed = ctx_.randomSeed;
  context.logPath = ctx_.folders.program + "NIcDaq.txt";
  context.chamberIniPath = iniPath;
  context.measurement = MakeMeasurementContext();
  context.backendNotice = [this](const std::string& text) {
    if (ctx_.prompt) ctx_.prompt->Notice(text);
  };
  measurement_ = std::make_unique<MeasurementSeat>(std::move(context));
  measurement_->Apply(setup, calibration_.current());
  daq::MeasurementUpdate* update = measurement_->update();
  calibration_.Subscribe(update);
  // A copy of the seats is changed and handed to SetSeats, so the engine hooks are rebuilt with
  // the new update.
  StationSeats seats = seats_;
  seats.measurement = update;
  seats.bars[0] = update;
  // An input source set before is kept; the update becomes the source only when there is none.
  if (!seats.digitalInputs) seats.digitalInputs = update;
  SetSeats(seats);
}

void ChamberStation::Suspend() {
  if (engine_) chamber::StopForSuspend(*engine_);
}

void ChamberStation::Resume() {
  // The serial line may have been reset while asleep (an adapter on USB comes back as
  // a new device): the port is opened afresh and the controller set up again.
  RecreateDriver();
}

// ---- the open test ----

std::string ChamberStation::LastChamberTest() const {
  // Falls back to the starter profile in the data folder.
  return config::ChamberIni(ctx_.folders)
      .GetString("System Startup", "Last Chamber Test", ctx_.folders.data + kDefaultProfile);
}

std::unique_ptr<chamber::CChamberDoc> ChamberStation::MakeDocument() const {
  chamber::ChamberDocContext context;
  context.prompt = ctx_.prompt;
  context.folders = ctx_.folders;
  context.units = ctx_.settings.units;
  if (const controllers::CSerialController* drv = driver()) {
    // The document copies the controller's capabilities.
    context.controller.tempChannels = drv->tempChannels.load();
    context.controller.hasHumidity = drv->hasHumidity.load();
    context.controller.hasVibration = drv->hasVibration.load();
    context.controller.eventCount = drv->eventCount.load();
    context.controller.controllerKind = drv->controllerKind.load();
  }
  auto doc = chamber::CreateChamberDoc(context);
  // Mode 0 marks the live test.
  if (doc) doc->documentMode = 0;   // the live test
  return doc;
}

chamber::RunHooks ChamberStation::MakeRunHooks() {
  chamber::RunHooks hooks;
  hooks.limits = limits_.get();
  hooks.dewPoint = dewPoint_.get();
  hooks.vibrationLink = seats_.vibrationLink;
  hooks.measurement = seats_.measurement;
  hooks.schedule = this;
  hooks.display = this;
  if (daq::DigitalInputSource* inputs = seats_.digitalInputs) {
    hooks.remoteInputs = [inputs] {
      const int word = inputs->InputWord();
      // No reading is passed on as 0, the same as no input set.
      return word == daq::kNoInputReading ? 0 : word;
    };
  }
  hooks.askStartOffset = askStartOffset_;
  return hooks;
}

void ChamberStation::InstallDocument(std::unique_ptr<chamber::CChamberDoc> doc) {
  // The cycle's bar is cleared before the engine goes, so a tick never reaches a destroyed engine;
  // the engine goes before the document it refers to is replaced.
  cycle_->hooks().chamberBar = nullptr;
  engine_.reset();
  doc_ = std::move(doc);
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  chamber::RunSettings run;
  // Only the low 8 bits are kept: 0x1FF becomes 0xFF.
  run.auxMask = ini.GetInt("System Parameters", "Aux Mask", 0) & 0xFF;
  run.rateLimitRange = ctx_.settings.temperatureRateLimitRange;
  run.rateLimitPerMinute = ctx_.settings.temperatureRateLimitRangeValue;
  run.vendor = ctx_.settings.vendor;
  run.graphRefreshMs = graphRefreshMs_;
  // Limit and dew-point checks are made anew for each document, with the vendor and settings of
  // this moment.
  limits_ = std::make_unique<chamber::DocumentLimitCheck>(*doc_, ctx_.settings.vendor);
  dewPoint_ = std::make_unique<chamber::DewPointCheck>(chamber::DewPointSettingsFrom(ctx_.settings));
  engine_ = std::make_unique<chamber::RunEngine>(*doc_, *ctx_.clock, *ctx_.prompt, run, MakeRunHooks());
  // Attached after creation; driver() may be null.
  engine_->SetDriver(driver());
  cycle_->hooks().chamberBar = engine_.get();
  // The measurement side is told of the new document after the engine is in place.
  if (daq::MeasurementUpdate* update = measurementUpdate()) update->DocumentChanged();
  Notify([](StationObserver& o) { o.TestOpened(); });
}

void ChamberStation::CloseTest() {
  // With no test open nothing happens and observers are not told.
  if (!doc_) return;
  // Stops the run before observers hear of the closing, then takes the parts down before the
  // document.
  if (engine_) engine_->Stop();
  Notify([](StationObserver& o) { o.TestClosing(); });
  cycle_->hooks().chamberBar = nullptr;
  engine_.reset();
  limits_.reset();
  dewPoint_.reset();
  doc_.reset();
}

void ChamberStation::OpenDocument(std::unique_ptr<chamber::CChamberDoc> doc) {
  if (!doc) return;
  CloseTest();
  // A document handed in directly has no file name.
  documentFile_.clear();
  InstallDocument(std::move(doc));
}

bool ChamberStation::OpenChamberTest(const std::string& path) {
  CloseTest();
  // An empty path opens the last test named in the settings.
  const std::string file = path.empty() ? LastChamberTest() : path;
  auto doc = MakeDocument();
  if (!doc) return false;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    if (!doc->OpenFile(file)) {
      platform::LogWarning("chamber test " + file + " could not be read; starting from the default profile");
      doc->ResetToDefaults();
    }
  } else if (file == ctx_.folders.data + kDefaultProfile) {
    if (!WriteStarterProfile(*doc, ctx_.folders, file)) {
      platform::LogWarning("the starter profile could not be saved to " + file);
    }
  } else {
    platform::LogWarning("chamber test " + file + " does not exist; starting from the default profile");
    doc->ResetToDefaults();
  }
  // The file name is kept even when the document fell back to defaults.
  documentFile_ = file;
  InstallDocument(std::move(doc));
  return true;
}

bool ChamberStation::OpenTestFile(const std::string& path, bool quiet) {
  if (!IsTestFileName(path)) {
    if (!quiet) TellFileError(*ctx_.prompt, "Invalid test profile name.\nPlease try another file name.");
    return false;
  }
  // The run stops first, even when the new file then cannot be read; the old test then stays open
  // but stopped.
  if (engine_) engine_->Stop();
  // Read into a new document, so a file that cannot be read leaves the open test as it
  // was instead of half-replaced.
  auto doc = MakeDocument();
  if (!doc || !doc->OpenFile(path)) {
    if (!quiet) TellFileError(*ctx_.prompt, "Unable to open the specified file.\nPlease try another file name.");
    return false;
  }
  // CloseTest is not called here; InstallDocument replaces the document, limit check, dew-point
  // check and engine.
  if (doc_) Notify([](StationObserver& o) { o.TestClosing(); });
  documentFile_ = path;
  InstallDocument(std::move(doc));
  // The offer to create the data folder is made only when not quiet.
  if (!quiet) chamber::OfferToCreateDataFolder(doc_->dataFolder, *ctx_.prompt);
  return true;
}

// ---- run commands ----

void ChamberStation::StartButton() {
  if (engine_) engine_->StartButton();
}

void ChamberStation::StartFromBeginning() {
  if (!engine_) return;
  // The starting stop code is recorded before the command goes to the engine.
  chamber::RecordStopCode(*doc_, chamber::stopcode::kStarting);
  engine_->RunCommand(chamber::RunCommandType::StartFromBeginning);
}

void ChamberStation::StopButton() {
  if (engine_) engine_->StopButton();
}

void ChamberStation::Stop() {
  if (engine_) engine_->Stop();
}

void ChamberStation::StopForChangedParameters() {
  // Nothing is recorded unless a run is going.
  if (!engine_ || !engine_->IsRunning()) return;
  chamber::RecordStopCode(*doc_, chamber::stopcode::kTestParametersChanged);
  engine_->RunCommand(chamber::RunCommandType::Stop);
}

void ChamberStation::Advance() {
  if (engine_) engine_->AdvanceSegment();
}

// False when no test is open.
bool ChamberStation::ClearData() { return engine_ && engine_->ClearData(); }

bool ChamberStation::SaveDataFile() { return engine_ && engine_->SaveDataFile(); }

bool ChamberStation::IsRunning() const { return engine_ && engine_->IsRunning(); }

// With no test open the program may always close.
bool ChamberStation::MayClose() const { return !engine_ || chamber::MayCloseApplication(*engine_, *ctx_.prompt); }

// ---- the main cycle ----

void ChamberStation::Tick() {
  // The measurement seat is served before the cycle, and inline polls after it.
  if (measurement_) measurement_->Serve();
  cycle_->Tick();
  if (inlinePolls_) inlinePolls_->Serve();
}

int ChamberStation::lastElapsedMs() const { return cycle_->lastElapsedMs(); }

void ChamberStation::StartStatusOutput() {
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  // Without status settings no sender is made and no buffer reserved.
  if (!output::StatusOutputConfigured(ini)) return;
  statusSender_ = std::make_unique<output::StatusSender>(output::StatusSender::OpenerFor(output::ReadStatusPortSettings(ini)));
  if (!statusSender_->Start()) {
    platform::LogWarning("the status port could not be opened; no status messages are sent");
    statusSender_.reset();
  }
  // Reserved even when the sender could not start, in which case SendStatus never uses it.
  statusBuffer_.reserve(output::kStatusBufferSize);
}

void ChamberStation::SendStatus() {
  // Sends only when a sender and a document both exist.
  if (!statusSender_ || !doc_) return;
  const output::ReportSource source = output::MakeReportSource(*doc_, documentFile_, ctx_.settings.vendor);
  output::DocumentStatusTags tags(source);
  output::SendStatusMessage(*statusSender_, config::ChamberIni(ctx_.folders), tags, statusBuffer_);
}

// ---- what the run engine shows ----

void ChamberStation::ShowRunState(bool running) {
  Notify([running](StationObserver& o) { o.RunStateChanged(running); });
}

void ChamberStation::RefreshGraphs() {
  Notify([](StationObserver& o) { o.GraphsDue(); });
}

// A demand change only repaints the graphs.
void ChamberStation::DemandChanged() { RefreshGraphs(); }

void ChamberStation::ShowDewWarning(bool on) {
  Notify([on](StationObserver& o) { o.DewWarningChanged(on); });
}

}  // namespace kelvora::station
