#pragma once
// Reads a chamber file into a document: the header and its version rules, the first
// pass that finds the file's unit factors, the second pass that checks and stores each
// section, and the conversion into the current units. A file read from disk as it goes
// is read in one pass when its units are the current ones (nothing to convert).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "chamber/ChamberFileSource.h"
#include "config/Units.h"
#include "platform/Prompt.h"

namespace kelvora::chamber {

class ChamberFileReader {
 public:
  ChamberFileReader(CChamberDoc& doc, ChamberFileSource& source) : doc_(doc), source_(source) {}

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
  bool FirstPass(config::UnitFactors& fileUnits);
  bool SecondPass();
  // The second pass alone, for a file whose units are the current ones; false, having
  // told nothing, when they are not (or cannot be known in one pass).
  bool OnePass(const config::UnitFactors& current, bool& complete);
  // Both passes over the file from its start, with their conversions.
  bool TwoPasses(const config::UnitFactors& current);
  // Back to the state before the passes, for two passes after a one-pass attempt.
  void RestartPasses();
  // After the second pass: a file without its sizes or part of its point table is not
  // complete; a data file without demand times gets the profile's curve.
  bool CheckWhole(bool complete);
  // Stores one section of the second pass; false when the read ends there.
  bool StoreNext(const SectionHeader& header);
  // Checks a section of a known length and returns its data, or reports and fails.
  std::optional<std::span<const std::uint8_t>> Take(const SectionHeader& header,
                                                    long long expected);
  // The same for a section stored whole in `target` (as much of it as fits), read
  // straight there; a damaged section leaves zeros.
  bool TakeInto(const SectionHeader& header, long long expected, std::span<std::uint8_t> target);
  // False, with the message, when the header's length is not `expected` or the section
  // runs past the file.
  bool CheckLength(const SectionHeader& header, long long expected);
  bool CheckSum(const SectionHeader& header, std::span<const std::uint8_t> data);
  // `got` bytes of the section came, summing to `sum`.
  bool CheckSum(const SectionHeader& header, std::size_t got, std::int32_t sum);
  // A text section: its length is whatever the header says.
  bool ReadText(const SectionHeader& header, std::string& target);
  // Stores one section; false when it was refused (the read ends).
  bool StoreSection(const SectionHeader& header, bool& unknown);
  bool StoreUnitFactors(const SectionHeader& header, config::UnitFactors& units);
  bool StoreSizes(const SectionHeader& header);
  bool StoreDataSection(const SectionHeader& header, bool& unknown);
  bool UnknownSection(const SectionHeader& header);
  void Fail(std::string text, bool topmost = true);
  // Tells the operator, or holds the message while a one-pass read may yet start again.
  void Say(std::string text, std::string caption, bool topmost, platform::Icon icon);

  int UnitFactorsLength() const { return version_ < 0x20C ? 48 : 56; }

  struct HeldMessage {
    std::string text;
    std::string caption;
    bool topmost;
    platform::Icon icon;
  };

  CChamberDoc& doc_;
  ChamberFileSource& source_;
  bool holdMessages_ = false;
  std::vector<HeldMessage> held_;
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
