// A chamber file read from disk as it goes must give what the same bytes give from
// memory: the same document, the same messages, the same result, for whole, damaged,
// truncated and oddly built files, and for files in other units (read in two passes).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "ChamberFileBytes.h"
#include "ChamberFixture.h"
#include "chamber/ChamberFileReader.h"
#include "chamber/ChamberFileSource.h"

namespace kelvora::chamber::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What a read leaves besides the document: Read's result and every message shown, compared text
// and caption one for one.
struct Outcome {
  bool complete = false;
  std::vector<platform::Message> messages;
};

// Factors under which a reading F becomes F*0.5556-17.78, its Celsius value: 212 gives 100 and 20
// gives -6.67, as the tests below expect.
config::UnitFactors Fahrenheit() {
  config::UnitFactors f;
  f.temperature = 0.5555555555555556;
  f.temperatureOffset = 17.77777777777778;
  return f;
}

class ChamberFileStreamTest : public ChamberFixture {
 protected:
  // A data file with every kind of section: points, records on several channels, a
  // waveform block, a spectrum, the auxiliary table.
  Bytes DataFile(const config::UnitFactors& units = {}) {
    // Built in the given units, the file records them, which is what makes a Fahrenheit file
    // convert when read.
    auto d = MakeDoc(units);
    MakeProfile(*d, 5);
    d->tempInUse = {1, 1, 0, 1};
    // 3000 records against a capacity of 4600, so the reader must handle room past the last record
    // as well as the records themselves.
    d->recordCapacity = 4600;
    d->recordCount = 3000;
    for (int i = 0; i < 3000; ++i) {
      d->recordTime[i] = 0.5f * i;
      d->recordTemp[0][i] = 20.0f + 0.01f * i;
      d->recordTemp[3][i] = -5.0f - 0.02f * i;
      d->recordHumidity[0][i] = 40.0f + 0.001f * i;
      d->recordVibRms[1][i] = 0.25f;
    }
    for (int i = 0; i < d->blockLength; ++i) d->vibBlock[0][i] = static_cast<float>(i % 17) - 8.0f;
    for (int i = 0; i < d->blockLength / 2; ++i) d->spectrum[0][i] = 1e-3f * static_cast<float>(i % 5);
    d->auxTableSize = 2;
    d->auxTableColumn1 = {1, 2, 3};
    return d->BuildDataFile();
  }

  // Every call writes the same file in the fixture's folder, so a path holds only the latest
  // bytes.
  std::string WriteFile(const Bytes& bytes) {
    const std::string path = folder.WithSlash() + "stream.qcd";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Clears the captured messages first so the Outcome holds only this read's; the load summary is
  // not compared.
  Outcome ReadWith(CChamberDoc& d, ChamberFileSource& source) {
    prompt.messages.clear();
    ChamberFileReader reader(d, source);
    LoadSummary summary;
    Outcome outcome;
    outcome.complete = reader.Read(summary);
    outcome.messages = prompt.messages;
    return outcome;
  }

  // Reads `bytes` over a document holding an older, longer file, once from memory and
  // from disk through buffers of several sizes (the usual one holds these files whole,
  // the small ones end inside headers and sections), and expects them the same in
  // everything.
  void ExpectSameBothWays(const Bytes& bytes, const config::UnitFactors& units, const std::string& what) {
    SCOPED_TRACE(what);
    const Bytes older = DataFile();
    // Each read starts from a document holding an older file plus 20000 records of 9.0 on
    // temperature channel 1, so any old value a read fails to replace or clear shows up as a
    // difference.
    const auto withOlderFile = [&] {
      auto d = MakeDoc(units);
      EXPECT_TRUE(d->Serialize(older));
      d->recordCapacity = d->recordCount = 20000;
      std::fill(d->recordTemp[1].data(), d->recordTemp[1].data() + 20000, 9.0f);
      return d;
    };
    auto fromMemory = withOlderFile();
    MemoryChamberSource memory(bytes);
    const Outcome a = ReadWith(*fromMemory, memory);
    const std::string path = WriteFile(bytes);
    // The memory read is done once; each buffer size gets its own fresh document and is compared
    // with that one result.
    for (const std::size_t bufferSize : {FileChamberSource::kBufferSize, std::size_t{4099}, std::size_t{700}}) {
      SCOPED_TRACE("buffer of " + std::to_string(bufferSize) + " bytes");
      auto fromDisk = withOlderFile();
      const auto file = FileChamberSource::Open(path, bufferSize);
      ASSERT_TRUE(file);
      const Outcome b = ReadWith(*fromDisk, *file);
      ExpectSame(a, *fromMemory, b, *fromDisk);
    }
  }

  // Compares result, messages in order, profile fields, counts and whole arrays over their full
  // capacity, so a stray value past the record count also fails.
  void ExpectSame(const Outcome& a, const CChamberDoc& fromMemory, const Outcome& b, const CChamberDoc& fromDisk) {
    EXPECT_EQ(a.complete, b.complete);
    ASSERT_EQ(a.messages.size(), b.messages.size());
    for (std::size_t i = 0; i < a.messages.size(); ++i) {
      EXPECT_EQ(a.messages[i].text, b.messages[i].text);
      EXPECT_EQ(a.messages[i].caption, b.messages[i].caption);
    }
    // Binding as ChamberProfile makes == compare only the profile part of each document.
    const ChamberProfile& pa = fromMemory;
    const ChamberProfile& pb = fromDisk;
    EXPECT_TRUE(pa == pb);
    EXPECT_EQ(fromMemory.recordCount, fromDisk.recordCount);
    EXPECT_EQ(fromMemory.recordCapacity, fromDisk.recordCapacity);
    EXPECT_EQ(fromMemory.demand.count, fromDisk.demand.count);
    // Compares n elements byte for byte, so two NaNs or a -0 against a 0 count as the bytes they
    // are.
    auto same = [](const auto& x, const auto& y, std::size_t n) {
      return std::memcmp(x.data(), y.data(), n * sizeof(x[0])) == 0;
    };
    EXPECT_TRUE(same(fromMemory.recordTime, fromDisk.recordTime, kMaxSamples));
    for (int c = 0; c < kTempChannels; ++c) {
      EXPECT_TRUE(same(fromMemory.recordTemp[c], fromDisk.recordTemp[c], kMaxSamples)) << c;
    }
    EXPECT_TRUE(same(fromMemory.recordHumidity[0], fromDisk.recordHumidity[0], kMaxSamples));
    EXPECT_TRUE(same(fromMemory.recordVibRms[1], fromDisk.recordVibRms[1], kMaxSamples));
    EXPECT_TRUE(same(fromMemory.vibBlock[0], fromDisk.vibBlock[0], kMaxBlockLength));
    EXPECT_TRUE(same(fromMemory.spectrum[0], fromDisk.spectrum[0], kMaxSpectrumLength));
    EXPECT_TRUE(same(fromMemory.demand.temperature, fromDisk.demand.temperature, kMaxSamples));
    EXPECT_TRUE(same(fromMemory.auxTableColumn1, fromDisk.auxTableColumn1, kAuxTableMax + 1));
    // blockRead and hadSpectra tell which waveform and spectrum sections the read took in.
    EXPECT_EQ(fromMemory.lastLoad().blockRead, fromDisk.lastLoad().blockRead);
    EXPECT_EQ(fromMemory.lastLoad().hadSpectra, fromDisk.lastLoad().hadSpectra);
  }
};

// Changes to a whole data file, each reaching a different path of the one-pass read.
struct Variant {
  const char* name;
  std::function<void(RawFile&)> change;
};

TEST_F(ChamberFileStreamTest, DiskAndMemoryReadTheSame) {
  // A tag the reader does not know, with 40 bytes of data; Join gives it a correct checksum, so
  // only its tag is unusual.
  const RawSection unknown{0x12345678, Bytes(40, 0x41)};
  const std::vector<Variant> variants = {
      {"whole", [](RawFile&) {}},
      {"record checksum", [](RawFile& f) { f.Find(file::kRecordTempBase + 3)->checksumDelta = 1; }},
      {"block checksum", [](RawFile& f) { f.Find(file::kVibBlockBase)->checksumDelta = -1; }},
      {"small checksum", [](RawFile& f) { f.Find(file::kControlLoop)->checksumDelta = 1; }},
      {"units checksum", [](RawFile& f) { f.Find(file::kUnitFactors)->checksumDelta = 1; }},
      {"units length", [](RawFile& f) {
         f.Find(file::kUnitFactors)->lengthSet = true;
         f.Find(file::kUnitFactors)->lengthOverride = 48;
       }},
      {"record length", [](RawFile& f) {
         f.Find(file::kRecordTime)->lengthSet = true;
         f.Find(file::kRecordTime)->lengthOverride = 8;
       }},
      {"no units", [](RawFile& f) { f.Remove(file::kUnitFactors); }},
      {"units last", [](RawFile& f) {
         const RawSection units = *f.Find(file::kUnitFactors);
         f.Remove(file::kUnitFactors);
         // Inserting at end()-1 puts the section just before the end marker, after all the others.
         f.sections.insert(f.sections.end() - 1, units);
       }},
      {"units twice, the second Fahrenheit", [](RawFile& f) {
         RawSection units = *f.Find(file::kUnitFactors);
         double factor = Fahrenheit().temperature;
         // Byte 8 of the copy takes the Fahrenheit temperature factor, so the two units sections
         // disagree and the reader must settle on the same one either way.
         std::memcpy(units.data.data() + 8, &factor, 8);
         f.sections.insert(f.sections.end() - 1, units);
       }},
      {"unknown sections", [&](RawFile& f) {
         f.sections.insert(f.sections.begin() + 1, unknown);
         // One copy right after the first section, another before the last three.
         f.sections.insert(f.sections.end() - 3, unknown);
       }},
      {"no end marker", [](RawFile& f) { f.sections.pop_back(); }},
      {"no sizes", [](RawFile& f) { f.Remove(file::kSizes); }},
  };
  const RawFile whole = Split(DataFile());
  for (const Variant& v : variants) {
    RawFile f = whole;
    // Every variant goes out as a data file whatever type the split header held.
    f.type = file::kTypeData;
    v.change(f);
    const Bytes bytes = Join(f);
    ExpectSameBothWays(bytes, {}, v.name);
    // Repeating each variant in Fahrenheit documents makes the file's units differ from the
    // reader's, so conversion is exercised as well.
    ExpectSameBothWays(bytes, Fahrenheit(), std::string(v.name) + ", read on a Fahrenheit machine");
  }
}

// Cut 0 leaves no bytes, 9 ends one byte short of the 10-byte header, and size-1 loses only the
// last byte; the rest fall in sections of every size.
TEST_F(ChamberFileStreamTest, FilesCutAnywhereReadTheSame) {
  Bytes bytes = DataFile();
  const std::size_t size = bytes.size();
  // Cuts inside the header, the small sections at the front, and all through the records.
  for (std::size_t cut : {std::size_t{0}, std::size_t{9}, std::size_t{30}, std::size_t{700}, std::size_t{5000},
                          size / 3, size / 2 + 5, size - 13, size - 1}) {
    ExpectSameBothWays(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)), {},
                       "cut at " + std::to_string(cut));
  }
}

// Opens by path through the document itself rather than a source; records and profile points both
// come back in Celsius.
TEST_F(ChamberFileStreamTest, OtherUnitsAreConvertedWhenOpenedFromDisk) {
  const std::string path = WriteFile(DataFile(Fahrenheit()));
  ASSERT_TRUE(doc->OpenFile(path));
  EXPECT_NEAR(doc->recordTemp[0][0], (20.0 - 32.0) / 1.8, 1e-3) << "20 degrees F in Celsius";
  EXPECT_NEAR(doc->temperature[1], (21.0 - 32.0) / 1.8, 1e-3);
}

}  // namespace
}  // namespace kelvora::chamber::testing
