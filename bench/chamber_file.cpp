// Writing and reading a full data file (32767 records, 16 temperature and 16 vibration
// channels in use) beside writing and reading the same number of raw bytes, so the
// ratio to the disk's own speed shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VibrationSignal.h"
#include "chamber/ChamberDoc.h"
#include "chamber/ChamberFileReader.h"
#include "chamber/ChamberFileSource.h"
#include "chamber/ChamberJson.h"
#include "chamber/ChamberJsonStream.h"
#include "chamber/VibrationRecompute.h"
#include "platform/AtomicFile.h"

using namespace kelvora;

namespace {

struct BenchFolder {
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    WriteSettings();
  }
  // A settings file of the size a configured machine has, so the reads a document makes
  // of it (channel labels, defaults) cost what they cost there.
  void WriteSettings() const {
    std::string text = "[System Parameters]\r\nAux Mask=3\r\n";
    for (int k = 0; k < 120; ++k) text += "Setting " + std::to_string(k) + "=" + std::to_string(k * 37) + "\r\n";
    text += "[Labels]\r\n";
    for (int c = 1; c <= 16; ++c) text += "Temp" + std::to_string(c) + "=Thermocouple " + std::to_string(c) + "\r\n";
    for (int c = 1; c <= 16; ++c) text += "Accel" + std::to_string(c) + "=Accelerometer " + std::to_string(c) + "\r\n";
    platform::WriteFileAtomically(path / "chamber.ini", text);
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

std::unique_ptr<chamber::CChamberDoc> FullDataDoc() {
  chamber::ChamberDocContext context;
  context.folders.data = Folder().path.string() + "/";
  auto doc = chamber::CreateChamberDoc(context);
  doc->tempInUse.fill(1);
  doc->vibInUse.fill(1);
  doc->recordCapacity = chamber::kMaxSamples;
  doc->recordCount = chamber::kMaxSamples;
  for (int i = 0; i < chamber::kMaxSamples; ++i) {
    const float t = 0.0167f * static_cast<float>(i);
    doc->recordTime[i] = t;
    doc->recordVibController[i] = 1.0f;
    for (auto& a : doc->recordTemp) a[i] = 20.0f + t;
    for (auto& a : doc->recordHumidity) a[i] = 50.0f;
    for (auto& a : doc->recordVibRms) a[i] = 0.5f;
    for (auto& a : doc->recordFatigueRate) a[i] = 1e-3f;
  }
  // Each channel's last block is a signal, as in a file a test wrote: the open analyses
  // these again, and a block of zeros is not what it meets.
  for (int c = 0; c < chamber::kVibChannels; ++c) {
    const std::vector<float> signal = bench::Signal(c);
    std::copy_n(signal.begin(), doc->blockLength, doc->vibBlock[static_cast<std::size_t>(c)].data());
  }
  doc->BuildDemandCurve();
  return doc;
}

void BM_BuildDataFileInMemory(benchmark::State& state) {
  auto doc = FullDataDoc();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto bytes = doc->BuildDataFile();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["fileBytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildDataFileInMemory)->Unit(benchmark::kMillisecond);

void BM_SaveDataFile(benchmark::State& state) {
  auto doc = FullDataDoc();
  const std::string path = (Folder().path / "full.qcd").string();
  for (auto _ : state) {
    if (doc->SaveDataFile(path).empty()) state.SkipWithError("save failed");
  }
  const auto size = std::filesystem::file_size(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond);

void BM_WriteRawBytes(benchmark::State& state) {
  auto doc = FullDataDoc();
  const std::vector<std::uint8_t> bytes = doc->BuildDataFile();
  const auto path = Folder().path / "raw.bin";
  for (auto _ : state) {
    if (!platform::WriteFileAtomically(path, bytes)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteRawBytes)->Unit(benchmark::kMillisecond);

void BM_OpenDataFile(benchmark::State& state) {
  auto doc = FullDataDoc();
  const std::string path = (Folder().path / "open.qcd").string();
  doc->SaveDataFile(path);
  auto reader = FullDataDoc();
  for (auto _ : state) {
    if (!reader->OpenFile(path, false)) state.SkipWithError("open failed");
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenDataFile)->Unit(benchmark::kMillisecond);

// The file's part of an open alone: read from disk into the document, without the
// vibration analysis a data file's blocks get afterwards.
void BM_ReadDataFileIntoDocument(benchmark::State& state) {
  auto doc = FullDataDoc();
  const std::string path = (Folder().path / "read-only.qcd").string();
  doc->SaveDataFile(path);
  auto reader = FullDataDoc();
  for (auto _ : state) {
    auto source = chamber::FileChamberSource::Open(path);
    chamber::LoadSummary summary;
    if (!source || !chamber::ChamberFileReader(*reader, *source).Read(summary)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadDataFileIntoDocument)->Unit(benchmark::kMillisecond);

// The vibration analysis a data file's blocks get after the file is read (the rest of
// an open beside the file's part above).
void BM_AnalyseBlocksAfterLoad(benchmark::State& state) {
  auto doc = FullDataDoc();
  for (auto _ : state) {
    if (!chamber::RecomputeVibrationAfterLoad(*doc)) state.SkipWithError("analysis failed");
  }
}
BENCHMARK(BM_AnalyseBlocksAfterLoad)->Unit(benchmark::kMillisecond);

// The raw read is the plain read the open starts with: into a buffer that is not
// cleared first. Into a string (cleared as it is sized) beside it.
template <typename Bytes>
void ReadRawBytes(benchmark::State& state) {
  auto doc = FullDataDoc();
  const std::string path = (Folder().path / "read.qcd").string();
  doc->SaveDataFile(path);
  Bytes bytes;
  for (auto _ : state) {
    if (!platform::ReadWholeFile(path, bytes)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void BM_ReadRawBytes(benchmark::State& state) { ReadRawBytes<platform::FileBytes>(state); }
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond);

void BM_ReadRawBytesIntoString(benchmark::State& state) { ReadRawBytes<std::string>(state); }
BENCHMARK(BM_ReadRawBytesIntoString)->Unit(benchmark::kMillisecond);

// The plain way to read a file and keep its bytes: the raw read, then one copy of them to
// where they stay (a document's arrays outlive the read buffer). Beside the file's part
// of an open, it shows how much of the raw read's speed any copy into place costs.
void BM_ReadRawBytesThenCopy(benchmark::State& state) {
  auto doc = FullDataDoc();
  const std::string path = (Folder().path / "read-copy.qcd").string();
  doc->SaveDataFile(path);
  platform::FileBytes bytes;
  std::vector<std::uint8_t> placed(std::filesystem::file_size(path));
  for (auto _ : state) {
    if (!platform::ReadWholeFile(path, bytes)) state.SkipWithError("read failed");
    const auto read = bytes.Span();
    std::copy_n(read.data(), std::min(read.size(), placed.size()), placed.data());
    benchmark::DoNotOptimize(placed.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * placed.size()));
}
BENCHMARK(BM_ReadRawBytesThenCopy)->Unit(benchmark::kMillisecond);

// `kelvora-cli dump` of the full data file: the records streamed as they are formatted,
// beside building the JSON tree first as it once did.
void BM_DumpJsonStreamed(benchmark::State& state) {
  auto doc = FullDataDoc();
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    if (!chamber::WriteJsonWithRecords(sink, chamber::ProfileToJson(*doc), *doc)) state.SkipWithError("write failed");
  }
  std::fclose(sink);
}
BENCHMARK(BM_DumpJsonStreamed)->Unit(benchmark::kMillisecond);

void BM_DumpJsonThroughTree(benchmark::State& state) {
  auto doc = FullDataDoc();
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    nlohmann::json j = chamber::ProfileToJson(*doc);
    j.update(chamber::RecordsToJson(*doc));
    const std::string text = j.dump(2) + "\n";
    std::fwrite(text.data(), 1, text.size(), sink);
  }
  std::fclose(sink);
}
BENCHMARK(BM_DumpJsonThroughTree)->Unit(benchmark::kMillisecond);

}  // namespace
