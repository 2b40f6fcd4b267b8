#pragma once
// Sun Systems chamber controller: one temperature loop, humidity and vibration set
// points, seven event outputs, over a line protocol whose replies end with LF.
#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "controllers/LineController.h"

namespace kelvora::controllers {

class CSunSystems final : public CLineController {
 public:
  explicit CSunSystems(const ControllerContext& context) : CLineController(context) {}
  // Stops the worker while this driver's own state still exists.
  ~CSunSystems() override { Stop(); }

  void Poll() override;
  void Configure() override;
  void ReadPid() override;
  void WritePid() override;
  void ApplyPid() override;

 private:
  struct Loop;
  std::string ReadLine();
  // Reads `count` lines of one number each into values_.
  bool ReadNumbers(int count);
  void WriteSetPoint(const Loop& loop);
  void QuerySetPoint(const Loop& loop);
  void WriteEvents();
  void SyncControlMode();

  std::array<float, 4> values_{};
  EventSync eventSync_{0x7F};
};

}  // namespace kelvora::controllers
