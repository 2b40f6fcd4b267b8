/*
 * Resolves "[PARAM:" tag names to text for reports and status lines. Names are matched by
 * lower-cased letters at fixed positions, read through At, which returns 0 past the name's end so
 * short names are never indexed out of range. ChannelAt reads channel numbers. ExpandParamTag
 * sends names starting with "se" to the profile listing and all others to TagValue. TagValue
 * dispatches on the first letter to helpers that read the chamber document, its unit factors or
 * the chamber's ini file. Values are cut to kMaxValueLength bytes and, in rich text, escaped by
 * AppendRichTextEscaped.
 */
#include "output/ReportTags.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "chamber/ChamberDoc.h"
#include "config/Settings.h"
#include "output/ProfileListing.h"
#include "platform/Text.h"

namespace kelvora::output {
namespace {

using config::Quantity;

// The lower-cased character at `pos`, or 0 past the end of the name.
char At(std::string_view name, std::size_t pos) {
  // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
  return pos < name.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[pos]))) : '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A channel number written at `pos` as one digit, or "1" and a digit for 10..19;
// `next` is where the letter after it sits. 0 when there is no digit.
int ChannelAt(std::string_view name, std::size_t pos, std::size_t& next) {
  const char first = At(name, pos);
  if (!IsDigit(first)) return 0;
  // A "1" followed by a digit is read as two digits: "ch12t" gives 12 with `next` at 4, while
  // "ch1t" gives 1 with `next` at 3.
  if (first == '1' && IsDigit(At(name, pos + 1))) {
    next = pos + 2;
    return 10 + (At(name, pos + 1) - '0');
  }
  next = pos + 1;
  return first - '0';
}

// Reads the channel's calibration date and serial number from the "System Calibration" section of
// the chamber ini, with the channel number appended to each key.
std::string Calibration(const chamber::CChamberDoc& doc, int channel) {
  const platform::IniFile ini = config::ChamberIni(doc.context().folders);
  const std::string date = ini.GetString("System Calibration", platform::FormatC("Cal Date Ch%d", channel), "");
  const std::string serial =
      ini.GetString("System Calibration", platform::FormatC("Serial Number Ch%d", channel), "");
  // With no date, only the serial is shown.
  return date.empty() ? serial : date + ", " + serial;
}

std::string SavingPolicy(const chamber::CChamberDoc& doc) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  // The interval is stored in seconds and shown in whole minutes, rounded down: 330 seconds gives
  // "every 5 minutes".
  if (doc.saveEveryInterval) add(platform::FormatC("every %d minutes", doc.saveIntervalSeconds / 60));
  if (doc.saveAfterSegment) add("after each segment");
  if (doc.saveAfterTest) add("after the test is complete");
  if (doc.saveAfterCompression) add("after each data compression");
  if (text.empty()) text = "(none)";
  // The overwrite note is appended even after "(none)".
  if (doc.overwriteEverySave) text += " (File overwrite every save)";
  return text;
}

std::string TimeOfDay(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r fills the local struct, so no shared static result is used.
  localtime_r(&when, &local);
  return platform::FormatC("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

std::string ReadingWithUnit(float value, const std::string& unit) {
  return platform::FormatC("%g%s", static_cast<double>(value), unit.c_str());
}

// "ch" tags: a reading or fatigue value of channel 1..16.
std::optional<std::string> ChannelValue(std::string_view name, const chamber::CChamberDoc& doc) {
  std::size_t next = 0;
  // The channel number is read after "ch", and the letter after it picks the value, so "ch3Temp"
  // reads channel 3's temperature.
  const int n = ChannelAt(name, 2, next);
  if (n < 1 || n > 16) return std::nullopt;
  const config::UnitFactors& units = doc.context().units;
  const auto i = static_cast<std::size_t>(n - 1);
  switch (At(name, next)) {
    case 'a': return platform::FormatC("%g", static_cast<double>(doc.accumulatedFatigue[i]));
    case 'f': return platform::FormatC("%g", static_cast<double>(doc.lastFatigueRate[i]));
    case 'h':
      // Humidity channels may number fewer than 16; a channel past them gives an empty value
      // rather than an unknown tag.
      if (i >= doc.lastHumidity.size()) return std::string();   // no such humidity channel
      return ReadingWithUnit(doc.lastHumidity[i], units.Name(Quantity::Humidity));
    case 't': return ReadingWithUnit(doc.lastTemp[i], units.Name(Quantity::Temperature));
    case 'v': return ReadingWithUnit(doc.lastVibRms[i], units.Name(Quantity::Acceleration));
    default: return std::nullopt;
  }
}

// "l" tags: the label of channel 1..16 of one kind.
std::optional<std::string> ChannelLabel(std::string_view name, const chamber::CChamberDoc& doc) {
  std::size_t next = 0;
  const int n = ChannelAt(name, 2, next);
  if (n < 1 || n > 16) return std::nullopt;
  const auto i = static_cast<std::size_t>(n - 1);
  // Each label list is bounds-checked, so a channel past a list's length gives an empty label.
  const auto label = [i](const auto& labels) {
    return i < labels.size() ? chamber::FixedText(labels[i]) : std::string();
  };
  switch (At(name, next)) {
    case 'a': return label(doc.auxLabels);
    case 'h': return label(doc.humidityLabels);
    case 't': return label(doc.tempLabels);
    case 'v': return label(doc.vibLabels);
    default: return std::nullopt;
  }
}

std::optional<std::string> UnitName(std::string_view name, const config::UnitFactors& units) {
  // The unit is chosen by the fifth letter, as in "unitTemp". After a "d", the sixth letter tells
  // density ("e") from displacement ("i"); any other letter there gives an empty value rather than
  // an unknown tag.
  switch (At(name, 4)) {
    case 'a': return units.Name(Quantity::Acceleration);
    case 'd':
      if (At(name, 5) == 'e') return units.Name(Quantity::SpectralDensity);
      if (At(name, 5) == 'i') return units.Name(Quantity::Displacement);
      return std::string();
    case 'h': return units.Name(Quantity::Humidity);
    case 't': return units.Name(Quantity::Temperature);
    case 'v': return units.Name(Quantity::Velocity);
    default: return std::nullopt;
  }
}

// Every tag but the profile listing: its value as text, or nullopt for an unknown name.
std::optional<std::string> TagValue(std::string_view name, const ReportSource& source) {
  const chamber::CChamberDoc& doc = *source.doc;
  const char c0 = At(name, 0), c1 = At(name, 1), c2 = At(name, 2);
  switch (c0) {
    case 'c':
      if (c1 == 'a') {
        std::size_t next = 0;
        const int n = ChannelAt(name, 3, next);
        // Calibration tags allow channels 1 to 19, read after "cal": "cal12" reads channel 12.
        if (n < 1 || n > 19) return std::nullopt;
        return Calibration(doc, n);
      }
      if (c1 == 'h') return ChannelValue(name, doc);
      return std::nullopt;
    case 'd':
      if (c1 != 'a') return std::nullopt;
      // A "d" or an "s" in the fifth position picks the data folder or the saving policy.
      if (At(name, 4) == 'd') return doc.dataFolder;
      if (At(name, 4) == 's') return SavingPolicy(doc);
      return std::nullopt;
    case 'e': return HoursMinutesSeconds(doc.elapsedMinutes);
    // A profile or live-test document has no data file path, so its title is shown instead.
    case 'f': return source.dataFilePath.empty() ? source.title : source.dataFilePath;
    case 'l': return ChannelLabel(name, doc);
    case 'n':
      // The line number is matched exactly: a digit is not a letter with a case.
      if (name.size() > 4 && name[4] == '1') return doc.profileText1;
      if (name.size() > 4 && name[4] == '2') return doc.profileText2;
      if (name.size() > 4 && name[4] == '3') return doc.profileText3;
      return std::nullopt;
    case 'r':
      // The remaining time is the profile's total minus the elapsed minutes; a negative difference
      // shows as 0:00:00.
      if (c2 == 'm') return HoursMinutesSeconds(doc.TotalTimeMinutes() - doc.elapsedMinutes);
      if (c2 == 'p') return platform::FormatC("%d", doc.repeatCount);
      return std::nullopt;
    case 's':
      if (c1 == 'a') {
        const double rate = doc.sampleRate;
        // A rate that is not finite, or is too large for an int, is shown as 0; any other rate is
        // truncated toward zero.
        return platform::FormatC("%d", std::isfinite(rate) && std::fabs(rate) < 2e9 ? static_cast<int>(rate) : 0);
      }
      // After "st", the third letter tells the start time ("a") from the stop text ("o").
      if (c1 == 't' && c2 == 'a') return TimeOfDay(doc.runStartTime);
      if (c1 == 't' && c2 == 'o') return doc.stopText;
      return std::nullopt;
    case 't':
      if (c1 == 'e') return doc.profilePath;
      if (c1 == 'i') return doc.lastTickText;
      return std::nullopt;
    case 'u': return UnitName(name, doc.context().units);
    default: return std::nullopt;
  }
}

}  // namespace

std::string HoursMinutesSeconds(double minutes) {
  const auto whole = [](double v) {
    // Non-finite and non-positive values become 0, and large values are capped before the cast to
    // long long.
    return std::isfinite(v) && v > 0.0 ? static_cast<long long>(std::min(v, 9.0e15)) : 0LL;
  };
  const long long m = whole(minutes);
  const long long s = whole(minutes * 60.0);
  // Hours and minutes come from whole minutes, and seconds from whole seconds: 90.5 minutes gives
  // m = 90 and s = 5430, so "1:30:30".
  return platform::FormatC("%lld:%02lld:%02lld", m / 60, m % 60, s % 60);
}

void AppendRichTextEscaped(std::string_view value, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t written = 0;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    char piece[4];
    std::size_t n = 0;
    if (c == '\\' || c == '{' || c == '}') {
      piece[n++] = '\\';
      piece[n++] = c;
    } else if (byte >= 0x80) {
      piece[n++] = '\\';
      piece[n++] = '\'';
      piece[n++] = kHex[byte >> 4];
      piece[n++] = kHex[byte & 0x0F];
    } else {
      piece[n++] = c;
    }
    // The limit counts escaped characters, so an escape that would pass it is left out whole
    // rather than cut: with 254 written, a 0xE9 byte needing four characters ends the value.
    if (written + n > kMaxValueLength) break;
    out.append(piece, n);
    written += n;
  }
}

bool ExpandParamTag(std::string_view name, const ReportSource& source, ReportStyle style, std::string& out) {
  if (!source.doc) return false;
  // Any name starting with "se", in any case, is the profile listing, which writes its own rows
  // and bypasses the escaping below.
  if (At(name, 0) == 's' && At(name, 1) == 'e') {
    AppendProfileListing(source, style, out);
    return true;
  }
  const std::optional<std::string> value = TagValue(name, source);
  if (!value) return false;
  // The raw value is cut to kMaxValueLength before escaping, and the escaping then keeps the
  // result within the same limit.
  const std::string_view text = std::string_view(*value).substr(0, kMaxValueLength);
  if (style == ReportStyle::RichText) {
    AppendRichTextEscaped(text, out);
  } else {
    out += text;
  }
  return true;
}

ReportSource MakeReportSource(const chamber::CChamberDoc& doc, const std::string& path, int vendor) {
  ReportSource source;
  source.doc = &doc;
  source.vendor = vendor;
  // An empty path titles the source after the profile's file name.
  const std::string& named = path.empty() ? doc.profilePath : path;
  source.title = std::filesystem::path(named).filename().string();
  // Only a name ending in ".qcd", in any case, marks a data-file document; for any other name the
  // path stays empty.
  if (named.size() >= 4 && platform::EqualsNoCase(named.substr(named.size() - 4), ".qcd")) {
    source.dataFilePath = named;
  }
  return source;
}

}  // namespace kelvora::output
