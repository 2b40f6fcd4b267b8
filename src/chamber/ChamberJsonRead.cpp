// Reading a profile from its JSON form, refusing wrong types and out-of-range values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <string_view>

#include "chamber/ChamberJson.h"
#include "platform/Text.h"

namespace kelvora::chamber {

using nlohmann::json;

namespace {

// Reads keys of one JSON object into profile fields; the first problem is kept and
// stops every later read.
class FieldReader {
 public:
  // Keeps a reference to `object`, which must outlive the reader.
  explicit FieldReader(const json& object) : object_(object) {}

  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // The key is recorded as known before anything else, even when it is absent or an error is
  // already set, so RefuseUnknownKeys accepts every key a read asked for. After the first failure
  // it returns null, which makes every later read do nothing.
  const json* Find(const char* key) {
    known_.insert(key);
    if (!ok()) return nullptr;
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // Only the first failure is kept, in the form 'key': reason.
  void Fail(const std::string& key, const std::string& reason) {
    if (ok()) error_ = "'" + key + "': " + reason;
  }

  // Integers (booleans are accepted where 0/1 flags are meant).
  bool IntValue(const std::string& key, const json& v, long long lo, long long hi, long long& out,
                bool acceptBool = false) {
    // Booleans count only where flags are meant. An unsigned value above the long long maximum is
    // refused before conversion could wrap it. A float such as 1.0 is not an integer to the JSON
    // library and is refused. Example: 2 for a flag fails with "value 2 is outside 0..1".
    if (acceptBool && v.is_boolean()) {
      out = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_unsigned() &&
               v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
      Fail(key, "value " + v.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
      return false;
    } else if (v.is_number_integer()) {
      out = v.get<long long>();
    } else {
      Fail(key, acceptBool ? "expected true, false, 0 or 1" : "expected an integer");
      return false;
    }
    if (out < lo || out > hi) {
      Fail(key, "value " + std::to_string(out) + " is outside " + std::to_string(lo) + ".." +
                    std::to_string(hi));
      return false;
    }
    return true;
  }

  bool FloatValue(const std::string& key, const json& v, double lo, double hi, float& out) {
    // Integers are numbers too and are accepted.
    if (!v.is_number()) {
      Fail(key, "expected a number");
      return false;
    }
    const double d = v.get<double>();
    const float f = static_cast<float>(d);
    // The range test runs after narrowing to float: 1e39 becomes infinite and is refused. The
    // bounds are narrowed the same way. On failure `out` is left untouched.
    if (!std::isfinite(d) || !std::isfinite(f) || f < static_cast<float>(lo) ||
        f > static_cast<float>(hi)) {
      Fail(key, "value " + v.dump() + " is outside the allowed range");
      return false;
    }
    out = f;
    return true;
  }

  bool TextValue(const std::string& key, const json& v, std::size_t maxBytes, std::string& out) {
    if (!v.is_string()) {
      Fail(key, "expected a text");
      return false;
    }
    // The text is converted to Windows-1252 first, so the limit counts converted bytes, not UTF-8
    // bytes.
    std::string text = platform::Utf8ToCp1252(v.get<std::string>());
    if (text.size() > maxBytes) {
      Fail(key, "text longer than " + std::to_string(maxBytes) + " characters");
      return false;
    }
    out = std::move(text);
    return true;
  }

  // A key no read asked for is a misspelling (or a field of another program): refused,
  // named, rather than silently leaving the field at its old value.
  void RefuseUnknownKeys(std::initializer_list<std::string_view> alsoKnown) {
    // Must run after every read, since the set of known keys grows as reads happen. Keys in
    // `alsoKnown` are accepted without being read.
    for (const auto& item : object_.items()) {
      if (!ok()) return;
      const std::string& key = item.key();
      if (known_.count(key) || std::find(alsoKnown.begin(), alsoKnown.end(), key) != alsoKnown.end()) continue;
      Fail(key, "unknown key");
    }
  }

  // An absent key leaves `target` as it was. The value is cast to T only after the range check
  // passes.
  template <typename T>
  void Int(const char* key, T& target, long long lo, long long hi, bool acceptBool = false) {
    const json* v = Find(key);
    long long value = 0;
    if (v && IntValue(key, *v, lo, hi, value, acceptBool)) target = static_cast<T>(value);
  }
  // Accepts 0, 1, true or false.
  void Flag(const char* key, int& target) { Int(key, target, 0, 1, true); }
  void Float(const char* key, float& target, double lo, double hi) {
    const json* v = Find(key);
    if (v) FloatValue(key, *v, lo, hi, target);
  }
  // The default limit is 1 MB of converted text.
  void Text(const char* key, std::string& target, std::size_t maxBytes = 1 << 20) {
    const json* v = Find(key);
    if (v) TextValue(key, *v, maxBytes, target);
  }

  // An array of exactly `count` entries (or at most `count` when `upTo`), each read by fn.
  template <typename Fn>
  void Array(const char* key, int count, bool upTo, Fn&& fn) {
    // A wrong type or size fails before any entry is read. Entries are read in order under names
    // like "time[3]", and reading stops at the first failed entry. With `upTo`, entries past the
    // array's end keep their old values.
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array() || (upTo ? v->size() > static_cast<std::size_t>(count)
                                : v->size() != static_cast<std::size_t>(count))) {
      Fail(key, (upTo ? "expected an array of at most " : "expected an array of ") +
                    std::to_string(count) + " entries");
      return;
    }
    for (std::size_t i = 0; i < v->size() && ok(); ++i) {
      fn(std::string(key) + "[" + std::to_string(i) + "]", (*v)[i], static_cast<int>(i));
    }
  }

  template <typename T, std::size_t N>
  void IntPoints(const char* key, std::array<T, N>& target, int count, long long lo, long long hi) {
    Array(key, count, false, [&](const std::string& name, const json& v, int i) {
      long long value = 0;
      if (IntValue(name, v, lo, hi, value)) target[i] = static_cast<T>(value);
    });
  }
  template <std::size_t N>
  void FloatPoints(const char* key, std::array<float, N>& target, int count, double lo, double hi) {
    Array(key, count, false, [&](const std::string& name, const json& v, int i) {
      FloatValue(name, v, lo, hi, target[i]);
    });
  }
  // At most N labels, each of at most kLabelSize - 1 bytes after conversion.
  template <std::size_t N>
  void Labels(const char* key, std::array<Label, N>& target) {
    Array(key, N, true, [&](const std::string& name, const json& v, int i) {
      std::string text;
      if (TextValue(name, v, kLabelSize - 1, text)) SetFixedText(target[i], text);
    });
  }
  template <std::size_t N>
  void Flags(const char* key, std::array<std::uint8_t, N>& target) {
    Array(key, N, true, [&](const std::string& name, const json& v, int i) {
      long long value = 0;
      if (IntValue(name, v, 0, 1, value, true)) target[i] = static_cast<std::uint8_t>(value);
    });
  }

 private:
  const json& object_;
  std::string error_;
  // A transparent comparator, so lookups need not build a key of the set's own type.
  std::set<std::string, std::less<>> known_;
};

// kHuge is the bound for fields with no narrower range; kLimit bounds the four limit fields.
constexpr double kHuge = 1e30;
constexpr double kLimit = 9999.9;

}  // namespace

std::string ProfileFromJson(const json& j, CChamberDoc& doc) {
  if (!j.is_object()) return "the JSON text is not an object";
  // Every read goes into this copy. The document is assigned only when no read failed, so a
  // failure leaves it unchanged.
  ChamberProfile p = doc;
  FieldReader r(j);

  // Read first because it sizes every per-point array. When the key is absent, the document's
  // current count is used.
  r.Int("pointCount", p.pointCount, 1, kMaxPoints);
  const int n = p.pointCount;
  r.FloatPoints("time", p.time, n, 0.0, kHuge);
  r.FloatPoints("temperature", p.temperature, n, -kHuge, kHuge);
  r.FloatPoints("deviation", p.deviation, n, -kHuge, kHuge);
  r.FloatPoints("humidity", p.humidity, n, -kHuge, kHuge);
  r.FloatPoints("vibration", p.vibration, n, -kHuge, kHuge);
  // The range spans both signed and unsigned 32-bit values. The cast to the element type decides
  // what is stored.
  r.IntPoints("events", p.events, n, std::numeric_limits<std::int32_t>::min(),
              std::numeric_limits<std::uint32_t>::max());
  r.IntPoints("kind", p.kind, n, 0, kSegmentKindCount - 1);
  r.IntPoints("loopCount", p.loopCount, n, 0, std::numeric_limits<std::uint32_t>::max());
  r.IntPoints("loopFrom", p.loopFrom, n, 0, kMaxPoints);
  r.IntPoints("pidSet", p.pidSet, n, 0, kPidSetCount - 1);
  // Exactly n names, each of at most kVibTestNameSize - 1 bytes after conversion.
  r.Array("vibTestName", n, false, [&](const std::string& name, const json& v, int i) {
    std::string text;
    if (r.TextValue(name, v, kVibTestNameSize - 1, text)) SetFixedText(p.vibTestName[i], text);
  });

  r.Int("repeatCount", p.repeatCount, 1, 1000);
  r.Int("controlLoop", p.controlLoop, 0, 1);
  r.Float("soakWindowMinus", p.soakWindowMinus, 0.0, 100.0);
  r.Float("soakWindowPlus", p.soakWindowPlus, 0.0, 100.0);
  r.Array("pidSets", kPidSetCount, false, [&](const std::string& name, const json& v, int i) {
    if (!v.is_object()) {
      r.Fail(name, "expected an object with P, I and D");
      return;
    }
    for (const auto& item : v.items()) {
      if (item.key() != "P" && item.key() != "I" && item.key() != "D") r.Fail(name + "." + item.key(), "unknown key");
    }
    for (const char* term : {"P", "I", "D"}) {
      const auto it = v.find(term);
      if (it == v.end()) continue;
      // The term's first letter picks the field it writes.
      float& target = term[0] == 'P' ? p.pidSets[i].P : term[0] == 'I' ? p.pidSets[i].I : p.pidSets[i].D;
      r.FloatValue(name + "." + term, *it, -kHuge, kHuge, target);
    }
  });
  r.Float("tempLowLimit", p.tempLowLimit, -kLimit, kLimit);
  r.Float("tempHighLimit", p.tempHighLimit, -kLimit, kLimit);
  r.Float("humidityHighLimit", p.humidityHighLimit, -kLimit, kLimit);
  r.Float("vibHighLimit", p.vibHighLimit, -kLimit, kLimit);
  r.FloatPoints("reservedLimits", p.reservedLimits, 4, -kHuge, kHuge);
  r.Int("saveIntervalSeconds", p.saveIntervalSeconds, 0, std::numeric_limits<std::int32_t>::max());
  r.Flag("saveEveryInterval", p.saveEveryInterval);
  r.Flag("saveAfterSegment", p.saveAfterSegment);
  r.Flag("saveAfterTest", p.saveAfterTest);
  r.Flag("saveAfterCompression", p.saveAfterCompression);
  r.Flag("overwriteEverySave", p.overwriteEverySave);
  r.Flag("promptForDataFile", p.promptForDataFile);
  r.Text("dataFolder", p.dataFolder);
  r.Text("profilePath", p.profilePath);
  r.Text("profileText1", p.profileText1);
  r.Text("profileText2", p.profileText2);
  r.Text("profileText3", p.profileText3);
  r.Float("sampleRate", p.sampleRate, 1.0, kHuge);
  r.Int("acquisitionMode", p.acquisitionMode, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
  // value & (value - 1) is zero only for powers of two: 3000 is refused, 4096 is accepted. Values
  // below 2048 or above kMaxBlockLength are refused before that test.
  if (const json* v = r.Find("blockLength")) {
    long long value = 0;
    if (r.IntValue("blockLength", *v, 2048, kMaxBlockLength, value)) {
      if ((value & (value - 1)) != 0) {
        r.Fail("blockLength", "value " + std::to_string(value) + " is not a power of two");
      } else {
        p.blockLength = static_cast<int>(value);
      }
    }
  }
  r.Int("histogramBins", p.histogramBins, 0, kMaxHistogramBins);
  // The lower bound keeps the exponent above zero.
  r.Float("fatigueExponent", p.fatigueExponent, 1e-20, 20.0);
  r.Int("fatigueOption", p.fatigueOption, 0, 1);
  r.Int("psdAveraging", p.psdAveraging, 0, 99);
  r.Float("bandLow", p.bandLow, 0.0, kHuge);
  r.Float("bandHigh", p.bandHigh, 0.0, kHuge);
  r.Int("editorSelection", p.editorSelection, 0, 7);
  r.Int("controllerKind", p.controllerKind, 0, std::numeric_limits<std::int32_t>::max());
  r.Labels("tempLabels", p.tempLabels);
  r.Labels("humidityLabels", p.humidityLabels);
  r.Labels("vibLabels", p.vibLabels);
  r.Labels("auxLabels", p.auxLabels);
  r.Flags("tempInUse", p.tempInUse);
  r.Flags("humidityInUse", p.humidityInUse);
  r.Flags("vibInUse", p.vibInUse);
  // What dump and convert write beside the profile (the run's records, the load's
  // messages) is output only: accepted, and not read.
  r.RefuseUnknownKeys({"totalMinutes", "complete", "messages", "recordCount", "elapsedMinutes",
                       "currentSegment", "runStartTime", "stopText", "lastTickText", "recordTime",
                       "recordTemp", "recordHumidity", "recordVibController", "recordVibRms",
                       "recordFatigueRate"});
  // The doc has not been touched, so returning the message leaves it exactly as it was.
  if (!r.ok()) return r.error();

  // Only the profile part of the document is assigned; run state stays. Fields derived from the
  // profile are then recomputed: a block length of 4096 gives a spectrum length of 2048, capped at
  // kMaxSpectrumLength. The demand curve is rebuilt from the new points, and the document is
  // marked modified.
  static_cast<ChamberProfile&>(doc) = p;
  doc.spectrumLength = std::min(doc.blockLength / 2, kMaxSpectrumLength);
  doc.BuildDemandCurve();
  doc.SetModified();
  return {};
}

}  // namespace kelvora::chamber
