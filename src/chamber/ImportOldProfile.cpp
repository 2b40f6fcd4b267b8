// Reading an old ".chm" profile into the chamber document.
#include "chamber/ImportOldProfile.h"

#include <algorithm>

#include "chamber/ChamberDoc.h"
#include "chamber/OldFormatLines.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace kelvora::chamber {

namespace {

constexpr int kShortFlag = 0x100;   // the segment's kind: set SHORT, clear NORM
constexpr int kEventBits = 0xFF;

// One block of 200 lines whose first 100 give a value per old segment.
template <typename Store>
void ReadBlock(OldFormatLines& lines, Store store) {
  for (int n = 0; n < kOldProfileBlockLines; ++n) {
    const std::string_view text = lines.Text();
    if (n < kOldProfileSegments) store(n, text);
  }
}

void ReadValues(OldFormatLines& lines, PointArray<float>& field, int pointOfPair) {
  ReadBlock(lines, [&](int n, std::string_view text) {
    field[static_cast<std::size_t>(2 * n + pointOfPair)] =
        ToStoredFloat(platform::ParseDoubleLikeAtof(text));
  });
}

}  // namespace

void ParseOldProfile(std::span<const std::uint8_t> bytes, ChamberProfile& p) {
  OldFormatLines lines(bytes);
  ReadValues(lines, p.temperature, 0);
  ReadValues(lines, p.temperature, 1);
  ReadValues(lines, p.vibration, 0);
  ReadValues(lines, p.vibration, 1);
  ReadValues(lines, p.humidity, 0);
  ReadValues(lines, p.humidity, 1);

  // The old segment's event outputs are active through both of its points (the step and
  // the ramp), like its kind.
  ReadBlock(lines, [&](int n, std::string_view text) {
    const int flags = platform::ParseIntLikeAtoi(text);
    const auto start = static_cast<std::size_t>(2 * n);
    p.events[start] = p.events[start + 1] = flags & kEventBits;
    p.kind[start] = p.kind[start + 1] = (flags & kShortFlag) != 0 ? kShort : kNorm;
  });

  int lastTimed = -1;
  ReadBlock(lines, [&](int n, std::string_view text) {
    const double seconds = platform::ParseDoubleLikeAtof(text);
    const auto start = static_cast<std::size_t>(2 * n);
    p.time[start] = 1.0f / 60.0f;
    p.time[start + 1] = ToStoredFloat(seconds / 60.0);
    if (seconds > 0.0) lastTimed = n;
  });
  // A profile always has its start point: an old file without a timed segment keeps the
  // first pair's start values as a one-point profile instead of an empty one, which no
  // editor row, run or chamber file could hold.
  p.pointCount = lastTimed >= 0 ? 2 * lastTimed + 2 : 1;

  const std::string_view repeat = lines.Text();
  if (repeat.empty()) {
    p.repeatCount = 1;
  } else {
    // The old count is of extra passes; a huge one is held to the profile's largest.
    const long long passes = static_cast<long long>(platform::ParseIntLikeAtoi(repeat)) + 1;
    p.repeatCount = static_cast<int>(std::clamp(passes, 1LL, 1000LL));
  }
  lines.Skip(9);
  p.profileText1 = std::string(lines.Text());
  p.profileText2 = std::string(lines.Text());
  p.profileText3 = std::string(lines.Text());
}

std::string OldProfilePath(const std::string& path) {
  if (path.size() >= 4 && platform::EqualsNoCase(std::string_view(path).substr(path.size() - 4), ".chm")) {
    return path.substr(0, path.size() - 4) + ".qcp";
  }
  return path;
}

void CChamberDoc::ImportOldProfileText(std::span<const std::uint8_t> bytes, const std::string& path) {
  ResetToDefaults();
  profilePath = OldProfilePath(path);
  ParseOldProfile(bytes, *this);
  BuildDemandCurve();
  SetComplete(true);
}

bool CChamberDoc::ImportOldProfile(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  ImportOldProfileText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       path);
  return true;
}

}  // namespace kelvora::chamber
