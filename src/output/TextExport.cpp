/*
 * Builds the data export as one byte buffer of CSV or tab-separated text, then writes it.
 * BuildText lays out the sections through a TextSink and counts every data row with RowProgress. A
 * progress callback that returns false throws ExportStopped out of the row loops, and
 * BuildTextExport turns that into no bytes. WriteTextExport picks the format from the file name,
 * and ExportText reports the outcome.
 */
#include "output/TextExport.h"

#include <charconv>
#include <span>

#include "chamber/ChamberDoc.h"
#include "chamber/Recorder.h"
#include "platform/Text.h"

namespace kelvora::output {
namespace {

// Text of the export with "\n" standing for the file's CR LF.
class TextSink {
 public:
  // CSV separates with commas and wraps titles and headers in double quotes; text uses tabs and no
  // quotes. Numbers are never quoted.
  explicit TextSink(bool csv) : separator_(csv ? ',' : '\t'), quote_(csv ? "\"" : "") {}

  void NewLine() { out_.append("\r\n"); }
  void Title(std::string_view text) {
    Quoted(text);
    NewLine();
  }
  void Quoted(std::string_view text) {
    out_.append(quote_);
    out_.append(text);
    out_.append(quote_);
  }
  void Header(std::string_view first, std::span<const std::string> rest) {
    Quoted(first);
    for (const std::string& label : rest) {
      out_.push_back(separator_);
      Quoted(label);
    }
  }
  // "%g", as the C library writes it whatever the process locale is.
  void Number(double v) {
    char text[32];
    // General format with precision 6 matches "%g": 0.000012345 gives "1.2345e-05" and 1234567
    // gives "1.23457e+06". to_chars uses no locale, so the decimal point is always ".".
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
    out_.append(text, result.ptr);
  }
  void Next(double v) {
    out_.push_back(separator_);
    Number(v);
  }
  std::vector<std::uint8_t> Take() { return std::vector<std::uint8_t>(out_.begin(), out_.end()); }

 private:
  char separator_;
  std::string quote_;
  std::string out_;
};

std::vector<std::string> Labels(const std::vector<int>& channels, const auto& labels) {
  std::vector<std::string> out;
  // Each label is looked up by the channel's number, not by its position in the list.
  for (int c : channels) out.push_back(chamber::FixedText(labels[static_cast<std::size_t>(c)]));
  return out;
}

// Thrown out of the row loops when the progress callback stops the export.
struct ExportStopped {};

// Calls progress about a hundred times over `total` rows.
class RowProgress {
 public:
  RowProgress(const ExportProgress& progress, std::size_t total) : progress_(progress), total_(total) {}
  void Row() {
    ++done_;
    // Calls the callback every max(total/100, 1) rows: 250 rows give a call every 2 rows, and 50
    // rows give one per row. A false return throws.
    if (progress_ && total_ > 0 && done_ % std::max<std::size_t>(total_ / 100, 1) == 0 &&
        !progress_(static_cast<double>(done_) / static_cast<double>(total_))) {
      throw ExportStopped{};
    }
  }

 private:
  // Holds a reference, so the callback must outlive this object.
  const ExportProgress& progress_;
  std::size_t total_;
  std::size_t done_ = 0;
};

}  // namespace

bool IsCsvName(const std::string& path) {
  // Needs at least five characters, so ".csv" alone stays tab-delimited while "a.CSV" gets commas.
  return path.size() >= 5 && platform::EqualsNoCase(std::string_view(path).substr(path.size() - 4), ".csv");
}

namespace {

std::vector<std::uint8_t> BuildText(const chamber::CChamberDoc& doc, bool csv, const ExportProgress& progress) {
  const ExportChannels channels = ChannelsInUse(doc);
  const config::UnitFactors& units = doc.context().units;
  const int records = RecordCount(doc);
  const bool vibration = !channels.vibration.empty();
  const std::vector<double> waveTimes = vibration ? WaveformTimes(doc) : std::vector<double>();
  const std::vector<double> frequencies = vibration ? SpectrumFrequencies(doc) : std::vector<double>();
  // The controller section is always written; the vibration term counts the fatigue section, which
  // only exists when there are vibration channels.
  const std::size_t recordSections =
      1 + (channels.temperature.empty() ? 0 : 1) + (channels.humidity.empty() ? 0 : 1) + (vibration ? 1 : 0);
  // Example: vibration and temperature channels with 100 records, 512 waveform times and 257
  // frequencies give 3 × 100 + 512 + 257 = 1069 rows.
  RowProgress rows(progress, recordSections * static_cast<std::size_t>(records) + waveTimes.size() + frequencies.size());
  TextSink text(csv);

  // The record sections: time, the demand where the quantity has one, then the channels.
  auto recordSection = [&](std::string_view title, const std::vector<std::string>& header,
                           auto&& rowValues) {
    text.Title(title);
    text.Header("Time", header);
    for (int i = 0; i < records; ++i) {
      // Each row starts on a new line, so the header line is ended by the first row.
      text.NewLine();
      text.Number(doc.recordTime[i]);
      rowValues(i);
      rows.Row();
    }
    // Ends the last row; the NewLine before the next section then leaves an empty line between
    // sections.
    text.NewLine();
  };
  auto readings = [&](const std::vector<int>& list, const auto& arrays, int i) {
    for (int c : list) text.Next(arrays[static_cast<std::size_t>(c)][i]);
  };
  auto withDemand = [](std::vector<std::string> labels, bool process) {
    labels.insert(labels.begin(), "Demand");
    // Only the vibration section gets "Process", and its column holds recordVibController.
    if (process) labels.insert(labels.begin() + 1, "Process");
    return labels;
  };

  const std::string& accel = units.Name(config::Quantity::Acceleration);
  recordSection("Vibration (" + accel + " rms)",
                withDemand(Labels(channels.vibration, doc.vibLabels), true), [&](int i) {
                  text.Next(DemandAt(doc.demand, DemandQuantity::Vibration, doc.recordTime[i]));
                  text.Next(doc.recordVibController[i]);
                  readings(channels.vibration, doc.recordVibRms, i);
                });
  if (!channels.temperature.empty()) {
    text.NewLine();
    recordSection("Temperature (" + units.Name(config::Quantity::Temperature) + ")",
                  withDemand(Labels(channels.temperature, doc.tempLabels), false), [&](int i) {
                    text.Next(DemandAt(doc.demand, DemandQuantity::Temperature, doc.recordTime[i]));
                    readings(channels.temperature, doc.recordTemp, i);
                  });
  }
  if (!channels.humidity.empty()) {
    text.NewLine();
    recordSection("Humidity (" + units.Name(config::Quantity::Humidity) + ")",
                  withDemand(Labels(channels.humidity, doc.humidityLabels), false), [&](int i) {
                    text.Next(DemandAt(doc.demand, DemandQuantity::Humidity, doc.recordTime[i]));
                    readings(channels.humidity, doc.recordHumidity, i);
                  });
  }
  // Without vibration channels, the export ends after the record sections.
  if (!vibration) return text.Take();

  const std::vector<std::string> labels = Labels(channels.vibration, doc.vibLabels);
  std::vector<std::vector<float>> fatigue;
  // One history per vibration channel, read by record index like the other record sections.
  for (int c : channels.vibration) fatigue.push_back(chamber::AccumulatedFatigueHistory(doc, c));
  text.NewLine();
  recordSection("Fatigue ", labels, [&](int i) {
    for (const std::vector<float>& history : fatigue) text.Next(history[static_cast<std::size_t>(i)]);
  });

  // The latest waveform and spectrum: their own first column, one column per channel.
  auto blockSection = [&](std::string_view title, std::string_view first, const std::vector<double>& column,
                          const auto& arrays) {
    // These headers list the vibration channels only, without Demand or Process.
    text.NewLine();
    text.Title(title);
    text.Header(first, labels);
    for (std::size_t i = 0; i < column.size(); ++i) {
      text.NewLine();
      text.Number(column[i]);
      for (int c : channels.vibration) text.Next(arrays[static_cast<std::size_t>(c)][static_cast<int>(i)]);
      rows.Row();
    }
    text.NewLine();
  };
  blockSection("Vibration (" + accel + ")", "Time", waveTimes, doc.vibBlock);
  blockSection("PSD (" + units.Name(config::Quantity::SpectralDensity) + ")", "Freq", frequencies, doc.spectrum);
  return text.Take();
}

}  // namespace

ExportBytes BuildTextExport(const chamber::CChamberDoc& doc, bool csv, const ExportProgress& progress) {
  try {
    return BuildText(doc, csv, progress);
  } catch (const ExportStopped&) {
    return std::nullopt;
  }
}

ExportOutcome WriteTextExport(const chamber::CChamberDoc& doc, const std::string& path, const ExportProgress& progress) {
  // The format follows the target's name, so "run.csv" gets commas and "run.txt" gets tabs.
  return WriteExportBytes(BuildTextExport(doc, IsCsvName(path), progress), path, progress);
}

bool ExportText(const chamber::CChamberDoc& doc, const std::string& path) {
  // The progress callback is empty, so RowProgress never calls it and the export cannot be
  // stopped.
  return ReportedExport(doc, path, WriteTextExport(doc, path, {}));
}

}  // namespace kelvora::output
