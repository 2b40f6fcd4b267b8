// The framework of reading a chamber file: header, the two passes, the section checks.
#include "chamber/ChamberFileReader.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "chamber/ChamberFileFormat.h"
#include "platform/Log.h"

namespace kelvora::chamber {

namespace {

// Builds a message into a 256-byte buffer; snprintf cuts off longer text and always ends it with a
// terminator.
std::string Format(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// While holdMessages_ is set during a one-pass attempt, messages are queued in held_ instead of
// shown. If the attempt is abandoned, RestartPasses drops them, so the operator sees only the
// messages of the read that counts. If the attempt succeeds, Read replays them in order.
void ChamberFileReader::Say(std::string text, std::string caption, bool topmost, platform::Icon icon) {
  if (holdMessages_) {
    held_.push_back({std::move(text), std::move(caption), topmost, icon});
  } else {
    doc_.Say(std::move(text), std::move(caption), topmost, icon);
  }
}

// Every error goes through Say, so errors are held during a one-pass attempt like any other
// message.
void ChamberFileReader::Fail(std::string text, bool topmost) {
  Say(std::move(text), "Error", topmost, platform::Icon::Error);
}

// The header is 10 bytes: magic at offset 0, type at 4, and a 16-bit version at 8. The second size
// check covers a file source that delivers fewer bytes than Remaining promised.
bool ChamberFileReader::ReadHeader() {
  if (source_.Remaining() < static_cast<std::size_t>(file::kHeaderSize)) return false;
  const auto header = source_.Take(file::kHeaderSize);
  if (header.size() < static_cast<std::size_t>(file::kHeaderSize)) return false;
  magic_ = file::LoadLe<std::int32_t>(header.data());
  type_ = file::LoadLe<std::int32_t>(header.data() + 4);
  version_ = file::LoadLe<std::uint16_t>(header.data() + 8);
  return true;
}

// A section header is 12 bytes: tag, data length and checksum. False at the end of the data ends
// every pass that loops on it.
bool ChamberFileReader::NextHeader(SectionHeader& header) {
  if (source_.Remaining() < static_cast<std::size_t>(file::kSectionHeaderSize)) return false;
  const auto p = source_.Take(file::kSectionHeaderSize);
  if (p.size() < static_cast<std::size_t>(file::kSectionHeaderSize)) return false;
  header.tag = file::LoadLe<std::int32_t>(p.data());
  header.length = file::LoadLe<std::int32_t>(p.data() + 4);
  header.checksum = file::LoadLe<std::int32_t>(p.data() + 8);
  return true;
}

bool ChamberFileReader::CheckLength(const SectionHeader& header, long long expected) {
  // A count still unknown (-1) or a negative stored length never matches.
  if (expected < 0 || header.length != expected) {
    Fail(Format("Profile data is corrupt\nInvalid section length\nSection: 0x%x\nLength: %d/%d",
                static_cast<unsigned>(header.tag), header.length, static_cast<int>(expected)));
    return false;
  }
  // When the section runs past the data, the rest is skipped so the next NextHeader finds nothing
  // and the pass ends. For example, a length of 40 with 30 bytes left reports "Length: 30/40" and
  // skips those 30.
  const std::size_t remaining = source_.Remaining();
  if (remaining < static_cast<std::size_t>(header.length)) {
    Fail(Format("Profile data is corrupt\nIncomplete file read operation\nSection: 0x%x\nLength: %d/%d",
                static_cast<unsigned>(header.tag), static_cast<int>(remaining), static_cast<int>(expected)));
    source_.Skip(remaining);
    return false;
  }
  return true;
}

// The length is tested before the checksum, so a short read is reported as incomplete rather than
// as a bad sum.
bool ChamberFileReader::CheckSum(const SectionHeader& header, std::size_t got, std::int32_t sum) {
  // Bytes the file could not give after all (it shrank while read) end the read as a
  // short file does.
  if (got < static_cast<std::size_t>(header.length)) {
    Fail(Format("Profile data is corrupt\nIncomplete file read operation\nSection: 0x%x\nLength: %d/%d",
                static_cast<unsigned>(header.tag), static_cast<int>(got), header.length));
    return false;
  }
  if (sum != header.checksum) {
    Fail(Format("Profile data is corrupt\nInvalid checksum\nSection: 0x%x\nChecksum: %x/%x",
                static_cast<unsigned>(header.tag), static_cast<unsigned>(sum),
                static_cast<unsigned>(header.checksum)));
    return false;
  }
  return true;
}

// data.size() can be below the header's length when the file source truncated itself during the
// Take.
bool ChamberFileReader::CheckSum(const SectionHeader& header, std::span<const std::uint8_t> data) {
  return CheckSum(header, data.size(), file::Checksum(data));
}

// The returned span points into the source's own storage. For a file source, the next Take may
// move or reallocate that buffer, so callers must use the data before reading again.
std::optional<std::span<const std::uint8_t>> ChamberFileReader::Take(const SectionHeader& header,
                                                                     long long expected) {
  if (!CheckLength(header, expected)) return std::nullopt;
  const auto data = source_.Take(static_cast<std::size_t>(header.length));
  if (!CheckSum(header, data)) return std::nullopt;
  return data;
}

bool ChamberFileReader::TakeInto(const SectionHeader& header, long long expected,
                                 std::span<std::uint8_t> target) {
  if (!CheckLength(header, expected)) return false;
  const auto wanted = static_cast<std::size_t>(header.length);
  // If the section is longer than the target, the whole section is taken and checksummed, but only
  // target.size() bytes are kept and the excess is discarded.
  if (wanted > target.size()) {
    // More than the array holds: checked whole, stored as far as it fits.
    const auto data = source_.Take(wanted);
    if (!CheckSum(header, data)) return false;
    std::memcpy(target.data(), data.data(), target.size());
    return true;
  }
  // Otherwise the bytes go straight into the first `wanted` bytes of the target while the sum
  // runs, with no intermediate copy. Any bytes of the target beyond the section's length keep
  // their earlier values.
  const auto stored = target.first(wanted);
  file::SectionSum sum;
  const std::size_t got = source_.TakeInto(stored, sum);
  if (CheckSum(header, got, sum.Checksum())) return true;
  // Only the bytes this section wrote are zeroed. With a 400-byte target and a 240-byte section,
  // bytes 0 to 239 become zero and the tail is untouched.
  std::memset(stored.data(), 0, stored.size());
  return false;
}

bool ChamberFileReader::ReadText(const SectionHeader& header, std::string& target) {
  // The expected length is the header's own, so this can fail only on a checksum or a section
  // running past the file. A negative length is mapped to an expected 0, which never equals it, so
  // it fails the length check.
  const auto data = Take(header, header.length < 0 ? 0 : header.length);
  if (data) target.assign(data->begin(), data->end());
  return data.has_value();
}

bool ChamberFileReader::StoreUnitFactors(const SectionHeader& header, config::UnitFactors& units) {
  const auto data = Take(header, UnitFactorsLength());
  if (!data) return false;
  // Before version 0x20C the section holds 6 doubles (48 bytes) and displacement keeps its default
  // of 1. From then on it holds 7 doubles (56 bytes). Take has already ensured the size equals
  // that length.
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

// Looks only for the unit factors and skips every other section unchecked. If several unit-factor
// sections appear, the last one wins; if none appears, fileUnits stays default. It fails only when
// a unit-factor section itself fails its checks.
bool ChamberFileReader::FirstPass(config::UnitFactors& fileUnits) {
  SectionHeader header;
  while (NextHeader(header)) {
    if (header.tag == file::kEndMarker) break;
    if (header.tag == file::kUnitFactors) {
      if (!StoreUnitFactors(header, fileUnits)) return false;
      continue;
    }
    // A negative length would seek backwards; the pass ends there instead.
    if (header.length < 0) break;
    source_.Skip(static_cast<std::size_t>(header.length));
  }
  return true;
}

bool ChamberFileReader::UnknownSection(const SectionHeader& header) {
  // The warning appears once per read; RestartPasses clears the flag so the second attempt can
  // warn again.
  if (!warnedUnknown_) {
    warnedUnknown_ = true;
    Say("Unrecognized section in Chamber file\nThis warning is not fatal,\nbut may indicate "
             "more serious problems.",
             "Warning", true, platform::Icon::Warning);
  }
  // Unknown sections of up to kMaxUnknownSection bytes (1 MiB) are skipped. A longer or negative
  // one ends the read with only a log line.
  if (header.length < 0 || header.length > file::kMaxUnknownSection) {
    platform::LogWarning("chamber file: unknown section too long, read stopped");
    return false;
  }
  source_.Skip(static_cast<std::size_t>(header.length));
  return true;
}

namespace {

// The per-point sections every profile carries: without any one of them the set points
// would be defaults (a tag damaged by one flipped bit reads as an unknown section).
constexpr std::array<std::int32_t, 6> kPointTable{file::kTime,   file::kTemperature, file::kHumidity,
                                                  file::kVibration, file::kEvents,  file::kKind};

}  // namespace

bool ChamberFileReader::StoreNext(const SectionHeader& header) {
  bool unknown = false;
  if (!StoreSection(header, unknown)) return false;
  if (unknown && !UnknownSection(header)) return false;
  // Bit i records that kPointTable[i] was stored as a known section. Having time and temperature
  // sets 0b11, and CheckWhole needs all six bits, which is 63.
  for (std::size_t i = 0; i < kPointTable.size(); ++i) {
    if (!unknown && header.tag == kPointTable[i]) pointTableSeen_ |= 1u << i;
  }
  return true;
}

// True only when the end marker is reached; running out of headers first returns false.
bool ChamberFileReader::SecondPass() {
  SectionHeader header;
  while (NextHeader(header)) {
    if (header.tag == file::kEndMarker) return true;
    if (!StoreNext(header)) return false;
  }
  return false;
}

bool ChamberFileReader::OnePass(const config::UnitFactors& current, bool& complete) {
  complete = false;
  bool unitsSeen = false;
  SectionHeader header;
  while (NextHeader(header)) {
    // The end marker alone makes the one-pass read complete; a refused section below breaks out
    // with complete still false.
    if (header.tag == file::kEndMarker) {
      complete = true;
      break;
    }
    if (header.tag == file::kUnitFactors) {
      // Sections before this one were stored in the current units: right only when the
      // file's are the same.
      config::UnitFactors units;
      // A mismatch returns false, which makes Read restart and read the file with two passes and
      // conversions.
      if (!StoreUnitFactors(header, units) || !config::SameFactors(units, current)) return false;
      unitsSeen = true;
      continue;
    }
    // A refused section ends the loop without restarting. The return below can still be true,
    // meaning the read stands but is incomplete.
    if (!StoreNext(header)) break;
  }
  // A file without unit factors is in the default units.
  return unitsSeen || config::SameFactors(config::UnitFactors{}, current);
}

void ChamberFileReader::RestartPasses() {
  RecordClearing again = doc_.ResetToDefaultsForRead();
  // The first attempt moved the document's sizes: clear as far as either extent reaches.
  clearing_.records = std::max(clearing_.records, again.records);
  clearing_.block = std::max(clearing_.block, again.block);
  clearing_.written = WrittenArrays{};
  // Only the version and the data-file flag, both taken from the header, survive the restart.
  const LoadSummary start = summary_;
  summary_ = LoadSummary{};
  summary_.version = start.version;
  summary_.dataFile = start.dataFile;
  warnedUnknown_ = false;
  pointTableSeen_ = 0;
  // The counts go back to -1 so sections sized by them again fail until the sizes section is read.
  N_ = T_ = H_ = V_ = A_ = D_ = R_ = B_ = S_ = -1;
  auxRows_ = 0;
  held_.clear();
}

bool ChamberFileReader::TwoPasses(const config::UnitFactors& current) {
  config::UnitFactors fileUnits;
  if (!FirstPass(fileUnits)) return false;
  // Fields the file does not set keep their defaults through the final conversion.
  doc_.ConvertUnits(current, fileUnits);
  if (!source_.Rewind() || !ReadHeader()) {
    // Undoes the first conversion so the document is left in the current units.
    doc_.ConvertUnits(fileUnits, current);
    return false;
  }
  doc_.pointCount = -1;
  bool complete = SecondPass();
  complete = CheckWhole(complete);
  doc_.ConvertUnits(fileUnits, current);
  return complete;
}

bool ChamberFileReader::CheckWhole(bool complete) {
  // The profile-sizes check takes precedence, so a file missing both its sizes and part of its
  // point table is logged only for the sizes.
  if (!summary_.hadProfileSizes) {
    // Without its sizes the point list is not a profile: keep the default one.
    doc_.pointCount = 1;
    complete = false;
    platform::LogWarning("chamber file has no profile sizes section; not used as a profile");
  } else if (pointTableSeen_ != (1u << kPointTable.size()) - 1) {
    complete = false;
    platform::LogWarning("chamber file lacks part of its point table; it is not complete");
  }
  // In document mode 2, when no demand-time section was read, the demand curve is built from the
  // profile.
  if (doc_.documentMode == 2 && !summary_.hadDemandTime) doc_.BuildDemandCurve();
  return complete;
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
  // Versions up to 0x1FF are refused, and so is any major byte of 4 or more (0x0400 gives 4).
  if (version_ <= 0x1FF) {
    Fail("Chamber file is corrupt\nInvalid file version number");
    return false;
  }
  if ((version_ >> 8) >= 4) {
    Fail(Format("This Chamber file can be read only with version %d and highter", version_ >> 8));
    return false;
  }
  // A newer version within major 3, such as 0x0301, is reported through Fail, but the read goes
  // on.
  if (version_ > file::kVersion) {
    Fail("Chamber file version number is newer than application version number\nSome parameters "
         "may be lost in translation.");
  }
  summary_.version = version_;
  summary_.dataFile = type_ == file::kTypeData;

  // The recorded arrays are cleared only once the read is over, on every path below, using the
  // extent this reset returns.
  clearing_ = doc_.ResetToDefaultsForRead();
  const config::UnitFactors current = doc_.context().units;
  bool complete = false;
  bool read = false;
  // A streaming source first tries a single pass. Messages are held so that an abandoned attempt
  // shows nothing.
  if (source_.Streams()) {
    doc_.pointCount = -1;
    holdMessages_ = true;
    read = OnePass(current, complete);
    holdMessages_ = false;
    if (read) {
      for (HeldMessage& m : held_) doc_.Say(std::move(m.text), std::move(m.caption), m.topmost, m.icon);
      held_.clear();
      complete = CheckWhole(complete);
    } else {
      RestartPasses();
      if (!source_.Rewind() || !ReadHeader()) {
        // The file went away between the attempts.
        doc_.ClearRecordedArrays(clearing_);
        summary = summary_;
        return false;
      }
    }
  }
  // A non-streaming source, or a one-pass attempt whose units did not match, is read with two
  // passes from the header onwards.
  if (!read) complete = TwoPasses(current);
  doc_.ClearRecordedArrays(clearing_);
  summary = summary_;
  return complete;
}

}  // namespace kelvora::chamber
