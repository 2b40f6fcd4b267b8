// Reading settings from chamber.ini the way start-up does: hundreds of keys, each read
// going to the file. Target: a 1 MB file (the largest taken) reads 1000 keys in well
// under a second (1 ms a key); a file of ordinary size costs microseconds per key.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/IniFile.h"

using namespace kelvora;

namespace {

std::filesystem::path MakeIni(std::size_t bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  const std::filesystem::path file = std::filesystem::path(pattern) / "chamber.ini";
  std::string text = "[System Parameters]\r\nDew Override=1\r\n";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "[Section" + std::to_string(i) + "]\r\nKey" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  }
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

void BM_ReadKey(benchmark::State& state) {
  const std::filesystem::path file = MakeIni(static_cast<std::size_t>(state.range(0)));
  const platform::IniFile ini(file);
  for (auto _ : state) benchmark::DoNotOptimize(ini.GetInt("System Parameters", "Dew Override", 0));
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_ReadKey)->Arg(4 * 1024)->Arg(1000 * 1000)->Unit(benchmark::kMicrosecond);

}  // namespace
