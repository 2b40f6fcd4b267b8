/*
 * Stores typed values (text, 32-bit numbers, byte strings) under backslash-separated key paths in
 * one text file shared by the machine's processes. Each read loads and parses the whole file into
 * a Store. Each write goes through Modify, which takes the file lock, loads, applies a change to
 * the Store, serializes it and writes the file atomically. Parse and Serialize read and write the
 * same format, so Rewritten yields the canonical form of any parseable text. A damaged file reads
 * as empty and is moved aside on the next write, and an unreadable one blocks writes.
 */
#include "platform/MachineStore.h"

#include <cstdlib>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/StandardFolders.h"
#include "platform/Text.h"

// The file is a small text format in the spirit of a registry export:
//
//   KELVORA MACHINE STORE 1
//   [Big Display]
//   "Channels"=dword:00000003
//   "Parameter 1"="Air"
//   "Left"=hex:00,00,80,3f
//
// "[]" is the root key. Strings escape '"', '\' and control bytes as \", \\ and \xHH.
// Anything that does not parse makes the whole file read as empty: a half-understood
// store is worse than the defaults.

namespace kelvora::platform {

namespace {

constexpr std::string_view kHeader = "KELVORA MACHINE STORE 1";

// Every call reads the whole store; a store far beyond anything the program writes is
// refused as unreadable (and never written over) rather than slowing every call down.
constexpr std::uintmax_t kMaxStoreBytes = 4 * 1024 * 1024;

using ValueData = std::variant<std::string, std::uint32_t, std::vector<std::uint8_t>>;

// The variant member in use is the type the file spelled: quoted text, dword: or hex:.
struct Value {
  std::string name;
  ValueData data;
};

// Keys are kept in file order, and a repeated section gives two Keys with the same path. Lookups
// search them in that order.
struct Key {
  std::string path;
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;
};

// Splits on both separators, drops empty parts and joins the rest with a backslash. So "/Big
// Display//Left/" becomes "Big Display\Left", and an empty path or a lone separator becomes the
// root key "".
std::string NormalizePath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  // The <= takes the last part after the final separator as well, and end + 1 then steps past
  // size() to end the loop.
  while (start <= path.size()) {
    auto end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

// ---- parsing ----

bool ParseQuoted(std::string_view& rest, std::string& out) {
  // Reads one quoted string from the front of rest and leaves rest just past its closing quote. It
  // fails on a missing quote, a trailing lone backslash, or any escape other than \\, \" and \x
  // with two hex digits. Example: rest "say \"hi\""=x gives out say "hi" and leaves =x.
  if (rest.empty() || rest.front() != '"') return false;
  rest.remove_prefix(1);
  out.clear();
  while (!rest.empty()) {
    char c = rest.front();
    rest.remove_prefix(1);
    if (c == '"') return true;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (rest.empty()) return false;
    char e = rest.front();
    rest.remove_prefix(1);
    if (e == '\\' || e == '"') {
      out.push_back(e);
    } else if (e == 'x' && rest.size() >= 2) {
      auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
      };
      int hi = hex(rest[0]), lo = hex(rest[1]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      rest.remove_prefix(2);
    } else {
      return false;
    }
  }
  return false;
}

// Needs exactly `digits` hex digits of either case: with 8 digits, "0000000a" gives 10 and "a"
// fails.
bool ParseHexNumber(std::string_view text, std::uint32_t& value, std::size_t digits) {
  if (text.size() != digits) return false;
  value = 0;
  for (char c : text) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                             : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

bool ParseValue(std::string_view line, Value& value) {
  // The line must be name=value with nothing after the value: a quoted string ending the line,
  // dword: with eight hex digits, or hex: with comma-joined pairs.
  std::string_view rest = line;
  if (!ParseQuoted(rest, value.name) || rest.empty() || rest.front() != '=') return false;
  rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '"') {
    std::string text;
    if (!ParseQuoted(rest, text) || !rest.empty()) return false;
    value.data = std::move(text);
    return true;
  }
  if (rest.substr(0, 6) == "dword:") {
    std::uint32_t number = 0;
    if (!ParseHexNumber(rest.substr(6), number, 8)) return false;
    value.data = number;
    return true;
  }
  if (rest.substr(0, 4) == "hex:") {
    rest.remove_prefix(4);
    std::vector<std::uint8_t> bytes;
    // An empty list after hex: gives an empty byte string. A one-digit pair or a trailing comma
    // fails, and "00,80" gives {0, 128}.
    while (!rest.empty()) {
      std::uint32_t byte = 0;
      if (!ParseHexNumber(rest.substr(0, 2), byte, 2)) return false;
      bytes.push_back(static_cast<std::uint8_t>(byte));
      rest.remove_prefix(2);
      if (!rest.empty()) {
        // A comma that is the last character (size 1) is refused, so the list cannot end with a
        // separator.
        if (rest.front() != ',' || rest.size() == 1) return false;
        rest.remove_prefix(1);
      }
    }
    value.data = std::move(bytes);
    return true;
  }
  return false;
}

// nullopt when the text is damaged.
std::optional<Store> Parse(std::string_view text) {
  Store store;
  // An empty file is an empty store, so the header is required only once there is content.
  if (text.empty()) return store;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    // Strips the CR of CR LF endings, so a line holding only CR counts as blank.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != kHeader) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      // A lone "[" fails because its last character is the "[" itself, while "[]" gives the root
      // key.
      if (line.back() != ']') return std::nullopt;
      store.keys.push_back(Key{NormalizePath(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    Value value;
    // A value line before any section line makes the whole file damaged.
    if (store.keys.empty() || !ParseValue(line, value)) return std::nullopt;
    store.keys.back().values.push_back(std::move(value));
  }
  return store;
}

// ---- writing ----

void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Escapes the quote and the backslash with a backslash, and control bytes and DEL as \x with two
  // lower-case hex digits, so a tab becomes \x09. Bytes from 0x80 up pass through unchanged, which
  // lets ParseQuoted return exactly the stored bytes.
  out += '"';
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string Serialize(const Store& store) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Output has the header, then each key with its values in order, with LF endings and no blank
  // lines.
  std::string out(kHeader);
  out += '\n';
  for (const Key& key : store.keys) {
    out += '[';
    out += key.path;
    out += "]\n";
    for (const Value& value : key.values) {
      AppendQuoted(out, value.name);
      out += '=';
      if (auto* text = std::get_if<std::string>(&value.data)) {
        AppendQuoted(out, *text);
      } else if (auto* number = std::get_if<std::uint32_t>(&value.data)) {
        out += "dword:";
        // Eight lower-case hex digits, most significant first: 3 gives 00000003.
        for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(*number >> shift) & 15];
      } else {
        out += "hex:";
        const auto& bytes = std::get<std::vector<std::uint8_t>>(value.data);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          if (i) out += ',';
          // Each byte is written as two hex digits, so 128 gives 80.
          out += kHex[bytes[i] >> 4];
          out += kHex[bytes[i] & 15];
        }
      }
      out += '\n';
    }
  }
  return out;
}

// ---- access ----

enum class LoadState { Loaded, Damaged, Unreadable };

Store Load(const std::filesystem::path& file, LoadState* state = nullptr, std::string* error = nullptr) {
  std::string text;
  // Every failure yields an empty store. The state tells a read failure (Unreadable) apart from
  // text that does not parse (Damaged). Any other ReadResult besides Read and Failed leaves the
  // state Loaded with an empty store.
  if (state) *state = LoadState::Loaded;
  const ReadResult read = ReadExistingFile(file, text, error, kMaxStoreBytes);
  if (read == ReadResult::Failed && state) *state = LoadState::Unreadable;
  if (read != ReadResult::Read) return {};
  auto store = Parse(text);
  if (!store) {
    if (state) *state = LoadState::Damaged;
    return {};
  }
  return *store;
}

const Value* FindValue(const Store& store, std::string_view key, std::string_view name) {
  // Searches every key with the normalized path, in order, and compares names without regard to
  // case; the first match wins.
  const std::string path = NormalizePath(key);
  for (const Key& k : store.keys) {
    if (!EqualsNoCase(k.path, path)) continue;
    for (const Value& v : k.values) {
      if (EqualsNoCase(v.name, name)) return &v;
    }
  }
  return nullptr;
}

template <typename Change>
bool Modify(const std::filesystem::path& file, Change change) {
  std::error_code ec;
  // Creates the folder so that the lock and the file can live there. An error here is dropped, and
  // only later steps report a failure.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // Every process of the machine shares the store: the read-modify-write holds the lock.
  FileLock lock(file);
  if (!lock.ok()) {
    LogWarning(lock.error() + "; the machine store is not written");
    return false;
  }
  LoadState state = LoadState::Loaded;
  std::string readError;
  Store store = Load(file, &state, &readError);
  if (state == LoadState::Unreadable) {
    // Writing now would replace every stored value with the one being set.
    LogWarning(readError + "; the machine store is left as it is and not written");
    return false;
  }
  if (state == LoadState::Damaged) {
    // Keep the damaged file for inspection instead of silently writing over it.
    std::filesystem::path aside = file;
    aside += ".damaged";
    std::error_code ec;
    // A failed rename is ignored: the store still starts empty, and the write below puts a new
    // file in its place.
    std::filesystem::rename(file, aside, ec);
    LogWarning("the machine store " + file.string() + " was damaged; it was moved to " +
               aside.string() + " and starts empty");
  }
  // A change that returns false skips the write and still reports success. A damaged file has by
  // then been moved aside, so no store file is left.
  if (!change(store)) return true;
  std::string error;
  if (!WriteFileAtomically(file, Serialize(store), &error)) {
    LogWarning(error);
    return false;
  }
  return true;
}

bool SetValue(const std::filesystem::path& file, std::string_view key, std::string_view name,
              ValueData data) {
  // The change always returns true, so every set rewrites the file. An existing value keeps its
  // stored name's spelling, while a new value takes the caller's.
  return Modify(file, [&](Store& store) {
    const std::string path = NormalizePath(key);
    Key* target = nullptr;
    for (Key& k : store.keys) {
      if (EqualsNoCase(k.path, path)) {
        target = &k;
        break;
      }
    }
    if (!target) {
      // A new key takes the normalized path, so "a/b" is stored as [a\b].
      store.keys.push_back(Key{path, {}});
      target = &store.keys.back();
    }
    for (Value& v : target->values) {
      if (EqualsNoCase(v.name, name)) {
        v.data = std::move(data);
        return true;
      }
    }
    target->values.push_back(Value{std::string(name), std::move(data)});
    return true;
  });
}

}  // namespace

MachineStore::MachineStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path MachineStore::DefaultFile() {
  // An unset or empty variable counts as absent. KELVORA_CONFIG_HOME names the folder itself,
  // while XDG_CONFIG_HOME and the home folder get a kelvora subfolder: XDG_CONFIG_HOME=/x gives
  // /x/kelvora/machine.reg.
  auto fromEnv = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
  };
  std::filesystem::path folder;
  if (auto home = fromEnv("KELVORA_CONFIG_HOME"); !home.empty()) {
    folder = home;
  } else if (auto xdg = fromEnv("XDG_CONFIG_HOME"); !xdg.empty()) {
    folder = std::filesystem::path(xdg) / "kelvora";
  } else {
    folder = HomeFolder() / ".config" / "kelvora";
  }
  return folder / "machine.reg";
}

std::optional<std::string> MachineStore::Rewritten(std::string_view text) {
  // Parsing and serializing again gives the canonical form: CR LF becomes LF, blank lines go,
  // paths are normalized, and hex digits and escapes become lower case. The result is nothing when
  // the text does not parse.
  auto store = Parse(text);
  if (!store) return std::nullopt;
  return Serialize(*store);
}

bool MachineStore::Readable(std::string* error) const {
  LoadState state = LoadState::Loaded;
  Load(file_, &state, error);
  // A damaged file counts as readable, since only a read failure blocks writes.
  return state != LoadState::Unreadable;
}

std::optional<std::string> MachineStore::GetString(std::string_view key, std::string_view name) const {
  Store store = Load(file_);
  const Value* v = FindValue(store, key, name);
  if (!v) return std::nullopt;
  // A value of another type reads as nothing, like a missing one: a dword: value asked for as a
  // string gives nullopt.
  if (auto* text = std::get_if<std::string>(&v->data)) return *text;
  return std::nullopt;
}

std::optional<std::uint32_t> MachineStore::GetNumber(std::string_view key, std::string_view name) const {
  Store store = Load(file_);
  const Value* v = FindValue(store, key, name);
  if (!v) return std::nullopt;
  if (auto* number = std::get_if<std::uint32_t>(&v->data)) return *number;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> MachineStore::GetBinary(std::string_view key,
                                                                 std::string_view name) const {
  Store store = Load(file_);
  const Value* v = FindValue(store, key, name);
  if (!v) return std::nullopt;
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v->data)) return *bytes;
  return std::nullopt;
}

bool MachineStore::KeyExists(std::string_view key) const {
  const std::string path = NormalizePath(key);
  // The root key always exists, even in an empty or absent store.
  if (path.empty()) return true;
  Store store = Load(file_);
  // The trailing backslash lets only real children match. With [Big Display\Left] stored, "big
  // display" is found, but "Big" does not match "Big Display".
  const std::string prefix = ToLowerAscii(path) + "\\";
  for (const Key& k : store.keys) {
    if (EqualsNoCase(k.path, path) || ToLowerAscii(k.path).rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool MachineStore::SetString(std::string_view key, std::string_view name, std::string_view value) const {
  return SetValue(file_, key, name, std::string(value));
}

bool MachineStore::SetNumber(std::string_view key, std::string_view name, std::uint32_t value) const {
  return SetValue(file_, key, name, value);
}

bool MachineStore::SetBinary(std::string_view key, std::string_view name,
                             std::span<const std::uint8_t> value) const {
  // The span is copied into the stored vector, so the caller's buffer is not kept.
  return SetValue(file_, key, name, std::vector<std::uint8_t>(value.begin(), value.end()));
}

bool MachineStore::DeleteValue(std::string_view key, std::string_view name) const {
  // Removes the first value of that name, searching the matching keys in order. A key left with no
  // values stays as an empty section. When nothing matches, the change returns false, so nothing
  // is written and the call still returns true.
  return Modify(file_, [&](Store& store) {
    const std::string path = NormalizePath(key);
    for (Key& k : store.keys) {
      if (!EqualsNoCase(k.path, path)) continue;
      for (auto it = k.values.begin(); it != k.values.end(); ++it) {
        if (EqualsNoCase(it->name, name)) {
          k.values.erase(it);
          return true;
        }
      }
    }
    return false;
  });
}

}  // namespace kelvora::platform
