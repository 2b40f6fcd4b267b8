// The framework of reading a chamber file: header, the two passes, the section checks.
#include "chamber/ChamberFileReader.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "chamber/ChamberFileFormat.h"
#include "platform/Log.h"

namespace kelvora::chamber {

namespace {

std::string Format(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

void ChamberFileReader::Fail(std::string text, bool topmost) {
  doc_.Say(std::move(text), "Error", topmost, platform::Icon::Error);
}

bool ChamberFileReader::ReadHeader() {
  pos_ = 0;
  if (bytes_.size() < static_cast<std::size_t>(file::kHeaderSize)) return false;
  magic_ = file::LoadLe<std::int32_t>(bytes_.data());
  type_ = file::LoadLe<std::int32_t>(bytes_.data() + 4);
  version_ = file::LoadLe<std::uint16_t>(bytes_.data() + 8);
  pos_ = file::kHeaderSize;
  return true;
}

bool ChamberFileReader::NextHeader(SectionHeader& header) {
  if (pos_ > bytes_.size() || bytes_.size() - pos_ < static_cast<std::size_t>(file::kSectionHeaderSize)) {
    return false;
  }
  const std::uint8_t* p = bytes_.data() + pos_;
  header.tag = file::LoadLe<std::int32_t>(p);
  header.length = file::LoadLe<std::int32_t>(p + 4);
  header.checksum = file::LoadLe<std::int32_t>(p + 8);
  pos_ += file::kSectionHeaderSize;
  return true;
}

std::optional<std::span<const std::uint8_t>> ChamberFileReader::Take(const SectionHeader& header,
                                                                     long long expected) {
  // A count still unknown (-1) or a negative stored length never matches.
  if (expected < 0 || header.length != expected) {
    Fail(Format("Profile data is corrupt\nInvalid section length\nSection: 0x%x\nLength: %d/%d",
                static_cast<unsigned>(header.tag), header.length, static_cast<int>(expected)));
    return std::nullopt;
  }
  const std::size_t remaining = pos_ <= bytes_.size() ? bytes_.size() - pos_ : 0;
  const auto wanted = static_cast<std::size_t>(header.length);
  if (remaining < wanted) {
    Fail(Format("Profile data is corrupt\nIncomplete file read operation\nSection: 0x%x\nLength: %d/%d",
                static_cast<unsigned>(header.tag), static_cast<int>(remaining), static_cast<int>(expected)));
    pos_ = bytes_.size();
    return std::nullopt;
  }
  const std::span<const std::uint8_t> data = bytes_.subspan(pos_, wanted);
  pos_ += wanted;
  const std::int32_t sum = file::Checksum(data);
  if (sum != header.checksum) {
    Fail(Format("Profile data is corrupt\nInvalid checksum\nSection: 0x%x\nChecksum: %x/%x",
                static_cast<unsigned>(header.tag), static_cast<unsigned>(sum),
                static_cast<unsigned>(header.checksum)));
    return std::nullopt;
  }
  return data;
}

bool ChamberFileReader::ReadText(const SectionHeader& header, std::string& target) {
  const auto data = Take(header, header.length < 0 ? 0 : header.length);
  if (data) target.assign(data->begin(), data->end());
  return data.has_value();
}

bool ChamberFileReader::StoreUnitFactors(const SectionHeader& header, app::UnitFactors& units) {
  const auto data = Take(header, UnitFactorsLength());
  if (!data) return false;
  double f[7] = {1, 1, 0, 1, 1, 1, 1};
  std::memcpy(f, data->data(), data->size());
  units.acceleration = f[0];
  units.temperature = f[1];
  units.temperatureOffset = f[2];
  units.humidity = f[3];
  units.velocity = f[4];
  units.spectralDensity = f[5];
  units.displacement = f[6];
  return true;
}

bool ChamberFileReader::FirstPass(app::UnitFactors& fileUnits) {
  SectionHeader header;
  while (NextHeader(header)) {
    if (header.tag == file::kEndMarker) break;
    if (header.tag == file::kUnitFactors) {
      if (!StoreUnitFactors(header, fileUnits)) return false;
      continue;
    }
    // A negative length would seek backwards; the pass ends there instead.
    if (header.length < 0) break;
    pos_ += static_cast<std::size_t>(header.length);
  }
  return true;
}

bool ChamberFileReader::UnknownSection(const SectionHeader& header) {
  if (!warnedUnknown_) {
    warnedUnknown_ = true;
    doc_.Say("Unrecognized section in Chamber file\nThis warning is not fatal,\nbut may indicate "
             "more serious problems.",
             "Warning", true, platform::Icon::Warning);
  }
  if (header.length < 0 || header.length > file::kMaxUnknownSection) {
    platform::LogWarning("chamber file: unknown section too long, read stopped");
    return false;
  }
  pos_ += static_cast<std::size_t>(header.length);
  return true;
}

namespace {

// The per-point sections every profile carries: without any one of them the set points
// would be defaults (a tag damaged by one flipped bit reads as an unknown section).
constexpr std::array<std::int32_t, 6> kPointTable{file::kTime,   file::kTemperature, file::kHumidity,
                                                  file::kVibration, file::kEvents,  file::kKind};

}  // namespace

bool ChamberFileReader::SecondPass() {
  SectionHeader header;
  pointTableSeen_ = 0;
  while (NextHeader(header)) {
    if (header.tag == file::kEndMarker) return true;
    bool unknown = false;
    if (!StoreSection(header, unknown)) return false;
    if (unknown && !UnknownSection(header)) return false;
    for (std::size_t i = 0; i < kPointTable.size(); ++i) {
      if (!unknown && header.tag == kPointTable[i]) pointTableSeen_ |= 1u << i;
    }
  }
  return false;
}

bool ChamberFileReader::Read(LoadSummary& summary) {
  summary = LoadSummary{};
  if (!ReadHeader()) {
    Fail("Chamber file is corrupt\nMissing magic number");
    return false;
  }
  if (magic_ != file::kMagic || (type_ != file::kTypeData && type_ != file::kTypeProfile)) {
    Fail("Chamber file is corrupt\nInvalid magic number");
    return false;
  }
  if (version_ <= 0x1FF) {
    Fail("Chamber file is corrupt\nInvalid file version number");
    return false;
  }
  if ((version_ >> 8) >= 4) {
    Fail(Format("This Chamber file can be read only with version %d and highter", version_ >> 8));
    return false;
  }
  if (version_ > file::kVersion) {
    Fail("Chamber file version number is newer than application version number\nSome parameters "
         "may be lost in translation.");
  }
  summary_.version = version_;
  summary_.dataFile = type_ == file::kTypeData;

  clearing_ = doc_.ResetToDefaultsForRead();
  app::UnitFactors fileUnits;
  if (!FirstPass(fileUnits)) {
    doc_.ClearRecordedArrays(clearing_);
    summary = summary_;
    return false;
  }
  // Fields the file does not set keep their defaults through the final conversion.
  const app::UnitFactors current = doc_.context().units;
  doc_.ConvertUnits(current, fileUnits);

  bool complete = false;
  if (ReadHeader()) {
    doc_.pointCount = -1;
    complete = SecondPass();
    if (!summary_.hadProfileSizes) {
      // Without its sizes the point list is not a profile: keep the default one.
      doc_.pointCount = 1;
      complete = false;
      platform::LogWarning("chamber file has no profile sizes section; not used as a profile");
    } else if (pointTableSeen_ != (1u << kPointTable.size()) - 1) {
      complete = false;
      platform::LogWarning("chamber file lacks part of its point table; it is not complete");
    }
    if (doc_.documentMode == 2 && !summary_.hadDemandTime) doc_.BuildDemandCurve();
  }
  doc_.ConvertUnits(fileUnits, current);
  doc_.ClearRecordedArrays(clearing_);
  summary = summary_;
  return complete;
}

}  // namespace kelvora::chamber
