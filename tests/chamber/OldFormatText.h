#pragma once
// Builds the text of an old-format file line by line, numbered from 1 as the layout of
// those files counts them; lines never set are empty.
#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace kelvora::chamber::testing {

class OldFormatText {
 public:
  explicit OldFormatText(int lineCount, std::string lineEnd = "\n")
      : lineCount_(lineCount), lineEnd_(std::move(lineEnd)) {}

  OldFormatText& Set(int line, std::string text) {
    lines_[line] = std::move(text);
    return *this;
  }

  std::string Text() const {
    std::string out;
    for (int line = 1; line <= lineCount_; ++line) {
      const auto it = lines_.find(line);
      if (it != lines_.end()) out += it->second;
      out += lineEnd_;
    }
    return out;
  }

  // The text, kept alive by the builder until the next call.
  std::span<const std::uint8_t> Bytes() {
    bytes_ = Text();
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
  }

 private:
  int lineCount_;
  std::string lineEnd_;
  std::map<int, std::string> lines_;
  std::string bytes_;
};

// First line of each part of an old profile (".chm").
namespace chm {
inline constexpr int kTempStart = 1, kTempEnd = 201, kVibStart = 401, kVibEnd = 601,
                     kHumStart = 801, kHumEnd = 1001, kFlags = 1201, kDuration = 1401,
                     kRepeat = 1601, kText1 = 1611, kLines = 1624;
}  // namespace chm

// First line of each part of an old data file (".rsk").
namespace rsk {
inline constexpr int kHistory = 8640;
inline constexpr int kWaveforms = 28;                         // 4 x 8000
inline constexpr int kHistograms = kWaveforms + 4 * 8000;     // 4 x 162
inline constexpr int kSkipped = kHistograms + 4 * 162;
inline constexpr int kFatigue = kSkipped + kHistory;          // 4 x 8640
inline constexpr int kRecordTime = kFatigue + 4 * kHistory;
inline constexpr int kDemandTime = kRecordTime + kHistory;
inline constexpr int kAirTemp = kDemandTime + kHistory;
inline constexpr int kProductTemp = kAirTemp + kHistory;
inline constexpr int kDemandTemp = kProductTemp + kHistory;
inline constexpr int kVibController = kDemandTemp + kHistory;
inline constexpr int kDemandVib = kVibController + kHistory;
inline constexpr int kHumidity = kDemandVib + kHistory;
inline constexpr int kDemandHumidity = kHumidity + kHistory;
inline constexpr int kLines = kDemandHumidity + kHistory - 1;
static_assert(kLines == 153635);
}  // namespace rsk

}  // namespace kelvora::chamber::testing
