/*
 * Stores, labels and evaluates the big display's eight tiles, each kept as a triple of channel,
 * quantity and kind spread over three parallel arrays. Loading reads three little-endian int32
 * blobs from the machine store; it falls back to a built-in layout when none of them exists and
 * forces out-of-range entries to 0. Saving writes the same three blobs. The label and value
 * functions take one tile's triple and clamp parts of it before indexing the document's label and
 * reading arrays. Set points come from the run engine when one is given, otherwise from the
 * document's demand curve at its current sample.
 */
#include "ui/BigDisplayTiles.h"

#include <algorithm>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "config/Units.h"
#include "platform/MachineStore.h"

namespace kelvora::ui {
namespace {

// The store section under which all three arrays live.
constexpr const char* kKey = "Big Display";
// Indexed by quantity after it is clamped to 0..2, so the order must match the BigQuantity values.
constexpr const char* kQuantityNames[] = {"Temp.", "Vib.", "Humidity"};
// Indexed by kind after it is clamped to 0..2, so the order must match the BigKind values.
constexpr const char* kKindNames[] = {"Process Var", "SetPoint", "Output"};

// Decodes one stored value into eight int32s of four bytes each, lowest byte first. For example,
// bytes 01 00 00 00 give 1, and FF FF FF FF give -1 after the signed cast.
std::array<std::int32_t, kBigDisplayTiles> ReadInts(const platform::MachineStore& store, const char* name) {
  std::array<std::int32_t, kBigDisplayTiles> out{};
  const auto bytes = store.GetBinary(kKey, name);
  // A missing value, or one whose size is not exactly 32 bytes, yields all zeros rather than a
  // partial read.
  if (!bytes || bytes->size() != out.size() * 4) return out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>((*bytes)[i * 4 + b]) << (8 * b);
    out[i] = static_cast<std::int32_t>(v);
  }
  return out;
}

// Encodes the eight values in the layout ReadInts expects, 32 bytes in all, and reports whether
// the store accepted them. Going through uint32 keeps a negative value such as the controller's -1
// as its two's-complement bytes.
bool WriteInts(const platform::MachineStore& store, const char* name,
               const std::array<std::int32_t, kBigDisplayTiles>& values) {
  std::vector<std::uint8_t> bytes;
  for (std::int32_t value : values) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * b)));
  }
  return store.SetBinary(kKey, name, bytes);
}

// Clamps the channel into 0..N-1, so a channel below 0 reads the first label and one above N-1
// reads the last.
template <std::size_t N>
std::string Label(const std::array<std::array<char, chamber::kLabelSize>, N>& labels, int channel) {
  return chamber::FixedText(labels[static_cast<std::size_t>(std::clamp(channel, 0, static_cast<int>(N) - 1))]);
}

// Clamps the current sample to the demand's last sample, and to 0 when the count is 0. For
// example, currentSample 120 with demand.count 100 reads sample 99.
float DemandAt(const chamber::SampleArray& values, const chamber::CChamberDoc& doc) {
  const int s = std::clamp(doc.currentSample, 0, std::max(doc.demand.count - 1, 0));
  return values[s];
}

}  // namespace

BigDisplaySettings LoadBigDisplaySettings(const platform::MachineStore& store) {
  BigDisplaySettings s;
  // The default layout applies only when all three values are absent. If any one exists, the
  // others are read as well, and a missing one reads as zeros.
  if (!store.GetBinary(kKey, "Channels") && !store.GetBinary(kKey, "Parameter 1") &&
      !store.GetBinary(kKey, "Parameter 2")) {
    // Never configured: the chamber's own values first, rather than eight equal tiles.
    s.channel = {-1, -1, -1, -1, 0, 1, -1, -1};
    // Tiles 0 to 3 are the controller's temperature and humidity, each as process value then set
    // point. Tiles 4 and 5 are the temperatures of channels 0 and 1. Tiles 6 and 7 are the
    // controller's temperature and humidity outputs.
    s.quantity = {kBigTemperature, kBigTemperature, kBigHumidity, kBigHumidity,
                  kBigTemperature, kBigTemperature, kBigTemperature, kBigHumidity};
    s.kind = {kBigProcessValue, kBigSetPoint, kBigProcessValue, kBigSetPoint,
              kBigProcessValue, kBigProcessValue, kBigOutput, kBigOutput};
    return s;
  }
  s.channel = ReadInts(store, "Channels");
  s.quantity = ReadInts(store, "Parameter 1");
  s.kind = ReadInts(store, "Parameter 2");
  // Each bad entry is replaced on its own, so a corrupt channel becomes 0 while a valid quantity
  // and kind on the same tile are kept.
  for (int i = 0; i < kBigDisplayTiles; ++i) {
    if (s.channel[i] < -1 || s.channel[i] > 15) s.channel[i] = 0;
    if (s.quantity[i] < 0 || s.quantity[i] > 2) s.quantity[i] = 0;
    if (s.kind[i] < 0 || s.kind[i] > 2) s.kind[i] = 0;
  }
  return s;
}

// All three writes are attempted even when one fails, and the result is true only if every write
// succeeded.
bool SaveBigDisplaySettings(const platform::MachineStore& store, const BigDisplaySettings& s) {
  const bool a = WriteInts(store, "Channels", s.channel);
  const bool b = WriteInts(store, "Parameter 1", s.quantity);
  const bool c = WriteInts(store, "Parameter 2", s.kind);
  return a && b && c;
}

std::string BigDisplayLabel(const chamber::CChamberDoc& doc, const config::UnitFactors& units,
                            int channel, int quantity, int kind) {
  // These clamps keep the name tables in bounds; the channel is clamped inside Label instead.
  quantity = std::clamp(quantity, 0, 2);
  kind = std::clamp(kind, 0, 2);
  std::string name;
  // The controller gets a fixed name whatever the quantity; any other channel takes its name from
  // the label array of the tile's quantity.
  if (channel == kControllerChannel) {
    name = "Controller";
  } else if (quantity == kBigTemperature) {
    name = Label(doc.tempLabels, channel);
  } else if (quantity == kBigVibration) {
    name = Label(doc.vibLabels, channel);
  } else {
    name = Label(doc.humidityLabels, channel);
  }
  std::string unit;
  // Outputs read as a percentage for every quantity, and vibration uses the acceleration unit.
  if (kind == kBigOutput) {
    unit = "%";
  } else if (quantity == kBigTemperature) {
    unit = units.Name(config::Quantity::Temperature);
  } else if (quantity == kBigVibration) {
    unit = units.Name(config::Quantity::Acceleration);
  } else {
    unit = units.Name(config::Quantity::Humidity);
  }
  // For example, channel -1 with temperature and set point gives "Controller Temp. SetPoint (",
  // then the temperature unit name, then ")".
  return name + " " + kQuantityNames[quantity] + " " + kKindNames[kind] + " (" + unit + ")";
}

float BigDisplayValue(const chamber::CChamberDoc& doc, const chamber::RunEngine* engine,
                      int channel, int quantity, int kind) {
  const bool controller = channel == kControllerChannel;
  // The controller's -1 maps to 0 for the array reads. Quantity and kind are not clamped here: a
  // quantity outside 0..2 falls into the humidity branch, and a kind outside 0..2 is read as a
  // process value.
  const auto ch = static_cast<std::size_t>(std::clamp(channel, 0, 15));
  switch (quantity) {
    case kBigTemperature:
      if (kind == kBigSetPoint) return engine ? engine->currentTempSP() : DemandAt(doc.demand.temperature, doc);
      if (kind == kBigOutput) {
        if (!engine) return 0.0f;
        const auto& out = engine->outputs().temperature;
        // The controller reads the first temperature output, and a channel beyond the engine's
        // output array reads 0.
        return controller ? out[0] : (ch < out.size() ? out[ch] : 0.0f);
      }
      // The controller's value is what it controls: the product in cascade, else the air.
      if (controller) return doc.controlLoop == 1 ? doc.lastTemp[0] : doc.lastTemp[1];
      return doc.lastTemp[ch];
    case kBigVibration:
      if (kind == kBigSetPoint) return engine ? engine->currentVibrationSP() : DemandAt(doc.demand.vibration, doc);
      // Without an engine there is no output, so every output tile shows 0.
      if (kind == kBigOutput) return engine ? engine->outputs().vibration : 0.0f;
      return controller ? doc.lastVibController : doc.lastVibRms[ch];
    default:
      if (kind == kBigSetPoint) return engine ? engine->currentHumiditySP() : DemandAt(doc.demand.humidity, doc);
      if (kind == kBigOutput) return engine ? engine->outputs().humidity : 0.0f;
      // The controller reads entry 0, and a channel past the end of lastHumidity reads its last
      // entry.
      return doc.lastHumidity[controller ? 0 : std::min<std::size_t>(ch, doc.lastHumidity.size() - 1)];
  }
}

}  // namespace kelvora::ui
