#pragma once
// Reads a chamber file from memory into a document: the header and its version rules,
// the first pass that finds the file's unit factors, the second pass that checks and
// stores each section, and the conversion into the current units.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/Units.h"
#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {

class ChamberFileReader {
 public:
  ChamberFileReader(CChamberDoc& doc, std::span<const std::uint8_t> bytes)
      : doc_(doc), bytes_(bytes) {}

  // True when the end marker was reached and the profile sizes were read.
  bool Read(LoadSummary& summary);

 private:
  struct SectionHeader {
    std::int32_t tag = 0;
    std::int32_t length = 0;
    std::int32_t checksum = 0;
  };

  bool ReadHeader();
  bool NextHeader(SectionHeader& header);
  bool FirstPass(app::UnitFactors& fileUnits);
  bool SecondPass();
  // Checks a section of a known length and returns its data, or reports and fails.
  std::optional<std::span<const std::uint8_t>> Take(const SectionHeader& header,
                                                    long long expected);
  // A text section: its length is whatever the header says.
  bool ReadText(const SectionHeader& header, std::string& target);
  // Stores one section; false when it was refused (the read ends).
  bool StoreSection(const SectionHeader& header, bool& unknown);
  bool StoreUnitFactors(const SectionHeader& header, app::UnitFactors& units);
  bool StoreSizes(const SectionHeader& header);
  bool StoreDataSection(const SectionHeader& header, bool& unknown);
  bool UnknownSection(const SectionHeader& header);
  void Fail(std::string text, bool topmost = true);

  int UnitFactorsLength() const { return version_ < 0x20C ? 48 : 56; }

  CChamberDoc& doc_;
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  int version_ = 0;
  std::int32_t magic_ = 0;
  std::int32_t type_ = 0;
  bool warnedUnknown_ = false;
  unsigned pointTableSeen_ = 0;   // bits of kPointTable read by the second pass
  LoadSummary summary_;
  RecordClearing clearing_;   // the recorded arrays' clearing, done once the read is over
  // Counts from the sizes section; -1 until it is read, so sections sized by them fail
  // their length check when they come first.
  int N_ = -1, T_ = -1, H_ = -1, V_ = -1, A_ = -1, D_ = -1, R_ = -1, B_ = -1, S_ = -1;
  int auxRows_ = 0;   // M + 1 of the auxiliary table
};

}  // namespace kelvora::chamber
