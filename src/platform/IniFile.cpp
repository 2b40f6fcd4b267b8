#include "platform/IniFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::platform {

namespace {

// The integer read goes through a 30-character buffer, as the platform's does, so
// digits past the 29th are not seen.
constexpr std::size_t kIntBufferSize = 30;

// Every access reads the whole file, so its size bounds the cost of every setting read.
// Settings files are a few kilobytes; a larger one is refused as unreadable (and then
// never written over) rather than slowing every access down.
constexpr std::uintmax_t kMaxSettingsFileBytes = 1024 * 1024;

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

ParsedLine ParseLine(std::string_view raw) {
  ParsedLine line;
  std::string_view text = TrimSpace(raw);
  if (text.empty()) return line;
  if (text.front() == '[') {
    std::string_view inside = text.substr(1);
    auto close = inside.rfind(']');
    if (close != std::string_view::npos) inside = inside.substr(0, close);
    line.kind = LineKind::Section;
    line.name = TrimSpace(inside);
    return line;
  }
  auto equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.name = TrimSpace(text.substr(0, equals));
  if (line.name.empty()) return line;
  line.kind = LineKind::Key;
  line.value = TrimSpace(text.substr(equals + 1));
  return line;
}

// Splits into lines without their CR LF / LF ends. A UTF-8 byte-order mark on the first
// line stays in the raw line (so a rewrite keeps it) but is not part of its meaning.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                             : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string_view Meaning(const std::vector<std::string_view>& lines, std::size_t index) {
  std::string_view line = lines[index];
  if (index == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  return line;
}

struct Location {
  std::optional<std::size_t> section;   // header line of the first matching section
  std::optional<std::size_t> key;       // line of the first matching key in it
  std::size_t lastContent = 0;          // last non-blank line of that section
};

Location Locate(const std::vector<std::string_view>& lines, std::string_view section,
                std::string_view key) {
  Location where;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ParsedLine line = ParseLine(Meaning(lines, i));
    if (!where.section) {
      if (line.kind == LineKind::Section && EqualsNoCase(line.name, section)) {
        where.section = i;
        where.lastContent = i;
      }
      continue;
    }
    if (line.kind == LineKind::Section) break;
    if (!TrimSpace(lines[i]).empty()) where.lastContent = i;
    if (!where.key && line.kind == LineKind::Key && EqualsNoCase(line.name, key)) where.key = i;
  }
  return where;
}

// Names and values that would change the file's structure (a line break, a bracket in a
// section name, "=" in a key) are refused rather than written.
bool IsStorable(std::string_view section, std::string_view key,
                std::optional<std::string_view> value) {
  auto hasBreak = [](std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  if (TrimSpace(section).empty() || TrimSpace(section).size() != section.size() || hasBreak(section) ||
      section.find(']') != std::string_view::npos) {
    return false;
  }
  if (TrimSpace(key).empty() || hasBreak(key) || key.find('=') != std::string_view::npos ||
      TrimSpace(key).front() == '[') {
    return false;
  }
  return !value || !hasBreak(*value);
}

std::string StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The file is read on every access, as the program expects, but text that did not
// change since the last access is not parsed again: a start-up reads hundreds of keys,
// and parsing the whole file for each made a large file take seconds.
}  // namespace

// The first value of every key in the first section of each name, by lower-case names.
struct IniKeyIndex {
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections;
};

namespace {

using KeyIndex = IniKeyIndex;

std::shared_ptr<const KeyIndex> BuildIndex(std::string_view text) {
  auto index = std::make_shared<KeyIndex>();
  const auto lines = SplitLines(text);
  std::unordered_map<std::string, std::string>* current = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine line = ParseLine(Meaning(lines, i));
    if (line.kind == LineKind::Section) {
      const auto [it, fresh] = index->sections.try_emplace(ToLowerAscii(line.name));
      current = fresh ? &it->second : nullptr;   // only the first section of a name counts
    } else if (line.kind == LineKind::Key && current) {
      current->try_emplace(ToLowerAscii(line.name), std::string(line.value));
    }
  }
  return index;
}

struct CachedIndex {
  std::string text;
  std::shared_ptr<const KeyIndex> index;
};

constexpr std::size_t kMaxCachedFiles = 16;

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, CachedIndex>& Cache() {
  static std::map<std::string, CachedIndex> cache;
  return cache;
}

// The key index of the file as it is now; null when it cannot be read.
std::shared_ptr<const KeyIndex> CurrentIndex(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  std::string text;
  if (!ReadWholeFile(path, text, nullptr, maxBytes)) return nullptr;
  std::lock_guard lock(CacheMutex());
  auto it = Cache().find(path.string());
  if (it != Cache().end() && it->second.text == text) return it->second.index;
  auto index = BuildIndex(text);
  if (Cache().size() >= kMaxCachedFiles) Cache().clear();
  Cache()[path.string()] = CachedIndex{std::move(text), index};
  return index;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> IniFile::FindIn(std::string_view text, std::string_view section,
                                           std::string_view key) {
  auto lines = SplitLines(text);
  Location where = Locate(lines, section, TrimSpace(key));
  if (!where.key) return std::nullopt;
  return std::string(ParseLine(Meaning(lines, *where.key)).value);
}

std::string IniFile::WithValue(std::string_view text, std::string_view section, std::string_view key,
                               std::optional<std::string_view> value) {
  if (!IsStorable(section, key, value)) return std::string(text);
  key = TrimSpace(key);
  auto lines = SplitLines(text);
  Location where = Locate(lines, section, key);
  std::vector<std::string> out(lines.begin(), lines.end());
  if (value) {
    if (where.key) {
      // Keep the key as it is spelled in the file (and a byte-order mark before it);
      // the line itself is rewritten plainly, as the platform does.
      std::string_view meaning = Meaning(lines, *where.key);
      std::string_view mark = lines[*where.key].substr(0, lines[*where.key].size() - meaning.size());
      std::string name(ParseLine(meaning).name);
      out[*where.key] = std::string(mark) + name + "=" + std::string(*value);
    } else if (where.section) {
      out.insert(out.begin() + static_cast<long>(where.lastContent) + 1,
                 std::string(key) + "=" + std::string(*value));
    } else {
      if (!out.empty() && !TrimSpace(out.back()).empty()) out.emplace_back();
      out.push_back("[" + std::string(section) + "]");
      out.push_back(std::string(key) + "=" + std::string(*value));
    }
  } else if (where.key) {
    out.erase(out.begin() + static_cast<long>(*where.key));
  }
  std::string result;
  for (const auto& line : out) {
    result += line;
    result += "\r\n";
  }
  return result;
}

IniFile IniFile::Snapshot() const {
  if (frozen_) return *this;   // already a view of the file as it was
  IniFile copy(path_);
  copy.snapshot_ = CurrentIndex(path_, kMaxSettingsFileBytes);
  copy.frozen_ = true;
  return copy;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const auto index = frozen_ ? snapshot_ : CurrentIndex(path_, kMaxSettingsFileBytes);
  if (!index) return std::nullopt;
  const auto found = index->sections.find(ToLowerAscii(section));
  if (found == index->sections.end()) return std::nullopt;
  const auto value = found->second.find(ToLowerAscii(TrimSpace(key)));
  if (value == found->second.end()) return std::nullopt;
  return value->second;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue, std::size_t bufferSize) const {
  if (bufferSize == 0) return {};
  auto found = Find(section, key);
  std::string value;
  if (found) {
    value = StripQuotes(*found);
  } else {
    // The platform drops trailing blanks of the default, not its quotes.
    while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
    value = std::string(defaultValue);
  }
  if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
  return value;
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  std::string text = GetString(section, key, "", kIntBufferSize);
  // An empty value counts as missing, as with the platform's integer read.
  if (text.empty()) return defaultValue;
  return ParseIntLikeAtoi(text);
}

double IniFile::GetReal(std::string_view section, std::string_view key, std::string_view defaultText,
                        std::size_t bufferSize) const {
  return ParseDoubleLikeAtof(GetString(section, key, defaultText, bufferSize));
}

bool IniFile::Readable(std::string* error) const {
  std::string text;
  return ReadExistingFile(path_, text, error, kMaxSettingsFileBytes) != ReadResult::Failed;
}

bool IniFile::Rewrite(std::string_view section, std::string_view key,
                      std::optional<std::string_view> value) const {
  // Other processes (a second program, the CLI, a supervising script) write the same
  // file: the read-modify-write holds the lock, or one of two writes is lost.
  FileLock lock(path_);
  if (!lock.ok()) {
    LogWarning(lock.error() + "; [" + std::string(section) + "] " + std::string(key) + " not written");
    return false;
  }
  std::string text;
  std::string error;
  const ReadResult read = ReadExistingFile(path_, text, &error, kMaxSettingsFileBytes);
  if (read == ReadResult::Failed) {
    // Writing now would replace every setting (and the password records) with one line.
    LogWarning(error + "; the file is left as it is and [" + std::string(section) + "] " +
               std::string(key) + " is not written");
    return false;
  }
  if (!value && (read == ReadResult::Missing || !FindIn(text, section, key))) return true;
  std::string updated = WithValue(text, section, key, value);
  if (read == ReadResult::Read && updated == text) return true;
  if (!WriteFileAtomically(path_, updated, &error)) {
    LogWarning(error);
    return false;
  }
  return true;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) const {
  if (!IsStorable(section, key, value)) {
    LogWarning("not written to " + path_.string() + ": [" + std::string(section) + "] " +
               std::string(key) + " holds a line break or a reserved character");
    return false;
  }
  return Rewrite(section, key, value);
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) const {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) const {
  return Rewrite(section, key, std::nullopt);
}

bool IniFile::WriteStruct(std::string_view section, std::string_view key,
                          std::span<const std::uint8_t> bytes) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2 + 2);
  unsigned sum = 0;
  for (std::uint8_t b : bytes) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
    sum += b;
  }
  text.push_back(kHex[(sum >> 4) & 15]);
  text.push_back(kHex[sum & 15]);
  return WriteString(section, key, text);
}

bool IniFile::GetStruct(std::string_view section, std::string_view key,
                        std::span<std::uint8_t> bytes) const {
  auto found = Find(section, key);
  if (!found || found->size() != bytes.size() * 2 + 2) return false;
  std::vector<std::uint8_t> decoded(bytes.size() + 1);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    int high = HexDigit((*found)[2 * i]);
    int low = HexDigit((*found)[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    decoded[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) sum += decoded[i];
  if ((sum & 0xFF) != decoded.back()) return false;
  std::copy(decoded.begin(), decoded.end() - 1, bytes.begin());
  return true;
}

}  // namespace kelvora::platform
