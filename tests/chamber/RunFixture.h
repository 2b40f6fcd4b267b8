#pragma once
// A live chamber document, a run engine on a virtual clock and a driver record that the
// test plays the controller for: polls are the engine's handler called every 500 ms of
// the clock with the process values the test sets.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChamberFixture.h"
#include "chamber/RunEngine.h"
#include "controllers/SerialController.h"
#include "platform/Clock.h"

namespace kelvora::chamber::testing {

using namespace std::chrono_literals;

// A schedule as the run engine sees it: a step runs while `active`; the engine ends the
// schedule or finishes its step.
struct ScheduleSpy final : ScheduleProgress {
  bool active = false;
  bool stepDone = false;
  void EndSchedule() override {
    active = false;
    stepDone = false;
  }
  void StepFinished() override { stepDone = true; }
};

class RunFixture : public ChamberFixture {
 protected:
  RunFixture()
      : clock(std::chrono::system_clock::from_time_t(1796737320)),   // Dec 08 2026
        driver(DriverContext()) {
    doc->documentMode = 0;
    dataFolder = folder.path() / "data";
    std::filesystem::create_directories(dataFolder);
    doc->dataFolder = dataFolder.string();
    driver.tempChannels = 2;
    driver.hasHumidity = 1;
    MakeEngine();
  }

  controllers::ControllerContext DriverContext() {
    controllers::ControllerContext c;
    c.iniFile = folder / "chamber.ini";
    c.programFolder = folder.path();
    return c;
  }

  void MakeEngine() {
    hooks.schedule = &schedule;
    engine = std::make_unique<RunEngine>(*doc, clock, prompt, settings, hooks);
    engine->SetDriver(&driver);
  }

  // Points as (minutes, temperature, kind); point 0's minutes is its hold.
  struct Point {
    float minutes;
    float temperature;
    int kind = kNorm;
  };
  void SetProfile(const std::vector<Point>& points) {
    doc->pointCount = static_cast<int>(points.size());
    for (int k = 0; k < doc->pointCount; ++k) {
      doc->time[k] = points[k].minutes;
      doc->temperature[k] = points[k].temperature;
      doc->humidity[k] = 50.0f;
      doc->vibration[k] = 1.0f;
      doc->kind[k] = points[k].kind;
      doc->pidSet[k] = 0;
    }
    doc->BuildDemandCurve();
  }

  void SetTemperature(float pv) {
    driver.tempPV[0] = pv;
    driver.tempPV[1] = pv;
  }

  // Advances the clock by ticks of 100 ms, polling every 5th tick, until `minutes` have
  // passed or `until` holds after a tick.
  void RunFor(double minutes, const std::function<bool()>& until = {}) {
    const long ticks = static_cast<long>(minutes * 600.0 + 0.5);
    for (long i = 0; i < ticks; ++i) {
      clock.Advance(100ms);
      engine->OnControlTimer(100);
      if (++tickCount % 5 == 0) engine->OnControllerPoll();
      if (until && until()) return;
    }
  }
  void RunUntilStopped(double limitMinutes) {
    RunFor(limitMinutes, [this] { return engine->runState() == RunState::Stopped; });
  }

  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dataFolder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::VirtualClock clock;
  controllers::CSerialController driver;
  ScheduleSpy schedule;
  RunSettings settings;
  RunHooks hooks;
  std::unique_ptr<RunEngine> engine;
  std::filesystem::path dataFolder;
  long tickCount = 0;
};

}  // namespace kelvora::chamber::testing
