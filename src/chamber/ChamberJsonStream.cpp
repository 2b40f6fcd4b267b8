#include "chamber/ChamberJsonStream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "chamber/ChamberJson.h"

namespace kelvora::chamber {
namespace {

constexpr std::size_t kFlushAt = 1 << 20;

class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 4096); }
  void Put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  // The value as the tree prints the double JsonFloat makes of it: the float's shortest
  // digits, laid out by the tree's own rules (fixed from 1e-4 to 1e15, else an exponent).
  void Number(float value) {
    if (!std::isfinite(value)) {
      Put("null");   // as the tree prints a value JSON cannot hold
      return;
    }
    char text[64];
    char* p = text;
    if (std::signbit(value)) {
      *p++ = '-';
      value = -value;
    }
    if (value == 0.0f) {
      Put(std::string_view(text, static_cast<std::size_t>(p - text)));
      Put("0.0");
      return;
    }
    char scientific[32];
    const auto done = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    int len = 0;
    const char* c = scientific;
    for (; c < done.ptr && *c != 'e'; ++c) {
      if (*c != '.') p[len++] = *c;
    }
    int exponent = 0;
    const bool negative = c + 1 < done.ptr && c[1] == '-';
    std::from_chars(c + 2, done.ptr, exponent);   // after the 'e' and its sign
    if (negative) exponent = -exponent;
    char* end = nlohmann::detail::dtoa_impl::format_buffer(p, len, exponent - (len - 1), -4, 15);
    Put(std::string_view(text, static_cast<std::size_t>(end - text)));
  }
  bool Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) ok_ = false;
    buffer_.clear();
    return ok_;
  }

 private:
  std::FILE* file_;
  std::string buffer_;
  bool ok_ = true;
};

// A series at `indent` spaces, as dump(2) prints an array of numbers.
void PutSeries(Output& out, const SampleArray& values, int count, int indent) {
  if (count == 0) {
    out.Put("[]");
    return;
  }
  const std::string inner = "\n" + std::string(static_cast<std::size_t>(indent + 2), ' ');
  out.Put("[");
  for (int i = 0; i < count; ++i) {
    out.Put(inner);
    out.Number(values[i]);
    if (i + 1 < count) out.Put(",");
  }
  out.Put("\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]");
}

void PutRecordSeries(Output& out, const RecordSeries& r, int count) {
  if (!r.perChannel) {
    PutSeries(out, *r.series[0], count, 2);
    return;
  }
  out.Put("[");
  for (std::size_t c = 0; c < r.series.size(); ++c) {
    out.Put("\n    ");
    PutSeries(out, *r.series[c], count, 4);
    if (c + 1 < r.series.size()) out.Put(",");
  }
  out.Put(r.series.empty() ? "]" : "\n  ]");
}

}  // namespace

bool WriteJsonWithRecords(std::FILE* file, nlohmann::json head, const CChamberDoc& doc) {
  head.update(RecordFieldsToJson(doc));
  const int count = std::clamp(doc.recordCount, 0, kMaxSamples);
  const std::vector<RecordSeries> records = RecordSeriesOf(doc);
  // The tree keeps an object's keys in order; the record arrays take their places.
  std::map<std::string, const RecordSeries*> arrays;
  for (const RecordSeries& r : records) {
    head.erase(r.name);
    arrays[r.name] = &r;
  }
  std::map<std::string, const nlohmann::json*> keys;
  for (const auto& item : head.items()) keys[item.key()] = &item.value();

  Output out(file);
  out.Put("{");
  std::size_t left = keys.size() + arrays.size();
  auto k = keys.begin();
  auto a = arrays.begin();
  while (k != keys.end() || a != arrays.end()) {
    const bool takeKey = a == arrays.end() || (k != keys.end() && k->first < a->first);
    const std::string& name = takeKey ? k->first : a->first;
    out.Put("\n  ");
    out.Put(nlohmann::json(name).dump());
    out.Put(": ");
    if (takeKey) {
      std::string value = k->second->dump(2);
      // Nested lines move in by the object's own indent (strings hold no raw line ends).
      std::string shifted;
      shifted.reserve(value.size());
      for (char ch : value) {
        shifted += ch;
        if (ch == '\n') shifted += "  ";
      }
      out.Put(shifted);
      ++k;
    } else {
      PutRecordSeries(out, *a->second, count);
      ++a;
    }
    if (--left > 0) out.Put(",");
  }
  out.Put(keys.empty() && arrays.empty() ? "}\n" : "\n}\n");
  return out.Flush();
}

}  // namespace kelvora::chamber
