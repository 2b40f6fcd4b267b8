// kelvora-cli analyze: the per-block vibration analysis of a recorded acceleration
// waveform, as the chamber document runs it, printed as one JSON object per channel.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisSettings.h"
#include "analysis/AnalysisState.h"
#include "analysis/SampleText.h"
#include "cli/CliCommand.h"
#include "platform/AtomicFile.h"

namespace kelvora::cli {
namespace {

using analysis::AnalysisSettings;

constexpr std::string_view kUsage =
    "analyze SAMPLES [--rate HZ] [--lines F] [--band LOW,HIGH] [--bins S] [--beta B] "
    "[--fatigue accel|velocity] [--averaging A]   vibration analysis of acceleration samples";

// from_chars rejects a leading '+', so one is stripped first. The whole text must be consumed, so
// "5x", "+" and "" all fail.
bool ParseNumber(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Same rule as ParseNumber, for integers; a value out of int's range fails through ec.
bool ParseInteger(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kelvora-cli analyze: %s\nusage: kelvora-cli %.*s\n", message.c_str(),
               static_cast<int>(kUsage.size()), kUsage.data());
  // Exit code 2 marks a command-line mistake, while file and data errors return 1.
  return 2;
}

// Options of the command line onto the settings of a new document.
bool ApplyOption(const std::string& name, const std::string& value, AnalysisSettings& settings,
                 std::string& error) {
  // Each branch returns only on a good value; a bad one falls through to the shared message at the
  // end.
  if (name == "--rate") {
    if (ParseNumber(value, settings.sampleRate)) return true;
  } else if (name == "--lines") {
    if (ParseInteger(value, settings.lines)) return true;
  } else if (name == "--band") {
    // LOW,HIGH splits at the first comma and both halves must be numbers, so "10," and "10" both
    // fail.
    const size_t comma = value.find(',');
    if (comma != std::string::npos && ParseNumber(std::string_view(value).substr(0, comma), settings.bandLow) &&
        ParseNumber(std::string_view(value).substr(comma + 1), settings.bandHigh)) {
      return true;
    }
  } else if (name == "--bins") {
    if (ParseInteger(value, settings.histogramBins)) return true;
  } else if (name == "--beta") {
    if (ParseNumber(value, settings.fatigueExponent)) return true;
  } else if (name == "--fatigue") {
    if (value == "accel" || value == "velocity") {
      settings.fatigueSource =
          value == "velocity" ? analysis::FatigueSource::Velocity : analysis::FatigueSource::Acceleration;
      return true;
    }
  } else if (name == "--averaging") {
    if (ParseInteger(value, settings.psdAveraging)) return true;
  } else {
    error = "unknown option " + name;
    return false;
  }
  error = "bad value '" + value + "' for " + name;
  return false;
}

void ReportLimited(const char* what, double asked, double used) {
  // Compared as doubles, so integer settings are reported the same way; nothing is printed when
  // the limit left the value alone.
  if (asked != used) std::fprintf(stderr, "kelvora-cli analyze: %s %g limited to %g\n", what, asked, used);
}

// A float as the shortest decimal that reads back to it, so 1e-20f prints as 1e-20.
double Shortest(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double result = value;
  // Reading the shortest decimal back into a double drops the float's binary tail; if the read
  // fails, result keeps the float's own value.
  std::from_chars(text, written.ptr, result);
  return result;
}

nlohmann::ordered_json Values(std::span<const float> values) {
  auto array = nlohmann::ordered_json::array();
  for (float v : values) array.push_back(Shortest(v));
  return array;
}

int Analyze(CliContext& context, const std::vector<std::string>& args) {
  AnalysisSettings requested;
  std::string path;
  // Any argument starting with -- takes the next one as its value, even if that one also starts
  // with --. The single other argument is the samples path.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
      std::string error;
      if (!ApplyOption(arg, args[++i], requested, error)) return UsageError(error);
    } else if (path.empty()) {
      path = arg;
    } else {
      return UsageError("more than one SAMPLES file");
    }
  }
  if (path.empty()) return UsageError("no SAMPLES file");

  std::string text, error;
  if (!platform::ReadWholeFile(path, text, &error)) {
    std::fprintf(stderr, "kelvora-cli analyze: %s\n", error.c_str());
    return 1;
  }
  // The file's bytes are parsed into one column of floats per channel, and any parse error ends
  // the command before settings are built.
  const analysis::SampleText samples = analysis::ParseSampleText(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!samples.error.empty()) {
    std::fprintf(stderr, "kelvora-cli analyze: %s: %s\n", path.c_str(), samples.error.c_str());
    return 1;
  }

  // The samples are in the current acceleration unit, and the RMS smoothing is the
  // operator's, as in the document. The link edition's channels 1..8 are not skipped:
  // here the file, not the vibration application, supplies every channel.
  requested.accelerationScale = context.settings.units.acceleration;
  requested.velocityScale = context.settings.units.velocity;
  requested.densityScale = context.settings.units.spectralDensity;
  requested.rmsSmoothing = context.settings.readingAveraging;
  const int channels = static_cast<int>(samples.channels.size());
  requested.channelCount = channels;
  requested.channelEnabled.fill(false);
  for (int c = 0; c < channels; ++c) requested.channelEnabled[static_cast<size_t>(c)] = true;
  // The block length is derived from the requested lines before limiting; the length actually used
  // is read back from the configured state below.
  requested.blockLength = 2 * requested.lines;

  // Limiting may clamp any requested value. Each change is reported on stderr, but the command
  // goes on with the limited value.
  const AnalysisSettings settings = analysis::LimitAnalysisSettings(requested);
  ReportLimited("sample rate", requested.sampleRate, settings.sampleRate);
  ReportLimited("lines", requested.lines, settings.lines);
  ReportLimited("band low", requested.bandLow, settings.bandLow);
  ReportLimited("band high", requested.bandHigh, settings.bandHigh);
  ReportLimited("bins", requested.histogramBins, settings.histogramBins);
  ReportLimited("beta", requested.fatigueExponent, settings.fatigueExponent);
  ReportLimited("averaging", requested.psdAveraging, settings.psdAveraging);

  analysis::AnalysisState state;
  if (!state.Configure(settings)) {
    std::fprintf(stderr, "kelvora-cli analyze: out of memory\n");
    return 1;
  }
  // Taken from the configured state rather than from requested, since limiting may have changed
  // it.
  const size_t blockLength = static_cast<size_t>(state.Settings().blockLength);
  const size_t total = samples.channels[0].size();
  // Only whole blocks are used. With 1000 samples and a block of 256 there are 3 blocks (768
  // samples), and the last 232 are reported and ignored.
  const size_t blocks = total / blockLength;
  if (blocks == 0) {
    std::fprintf(stderr, "kelvora-cli analyze: %s: %zu samples per channel, fewer than one block of %zu\n",
                 path.c_str(), total, blockLength);
    return 1;
  }
  if (total % blockLength != 0) {
    std::fprintf(stderr, "kelvora-cli analyze: the last %zu samples per channel (less than a block) are ignored\n",
                 total % blockLength);
  }

  // Blocks are fed in file order, with all channels of a block loaded before one ProcessBlock
  // call; only the readings left after the last block are printed.
  for (size_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < channels; ++c) {
      const std::vector<float>& column = samples.channels[static_cast<size_t>(c)];
      std::span<float> block = state.Samples(c);
      std::copy(column.begin() + static_cast<long>(b * blockLength),
                column.begin() + static_cast<long>((b + 1) * blockLength), block.begin());
    }
    state.ProcessBlock();
  }

  // One JSON line per channel. ordered_json keeps the keys in the order set, and the shared
  // frequency and sigma axes are repeated in every line.
  for (int c = 0; c < channels; ++c) {
    const analysis::ChannelReadings& readings = state.Readings(c);
    nlohmann::ordered_json object;
    object["rms"] = Shortest(readings.rms);
    object["velocityRms"] = Shortest(readings.velocityRms);
    object["fatigueRate"] = Shortest(readings.fatigueRate);
    object["psd"] = Values(state.Psd(c));
    object["frequency"] = Values(state.FrequencyAxis());
    object["sigma"] = Values(state.SigmaHistogram(c));
    object["sigmaAxis"] = Values(state.SigmaAxis());
    const std::string line = object.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}

}  // namespace

// Registers the command during static initialisation, through CommandRegistrar.
KELVORA_CLI_COMMAND(analyze, "analyze", kUsage, Analyze);

}  // namespace kelvora::cli
