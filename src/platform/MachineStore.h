#pragma once
// Stand-in for the machine registry key and its subkeys: named values of three kinds
// (string, 32-bit number, binary) under key paths such as "Big Display" or "Graphs".
// Kept in one file; every call re-reads it and writes go through a temporary file under
// the advisory lock beside it (FileLock), so a damaged or missing file reads as an empty
// store and never takes the program down.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform {

class MachineStore {
 public:
  explicit MachineStore(std::filesystem::path file);

  // $KELVORA_CONFIG_HOME/machine.reg, else $XDG_CONFIG_HOME/kelvora/machine.reg, else
  // $HOME/.config/kelvora/machine.reg.
  static std::filesystem::path DefaultFile();

  const std::filesystem::path& file() const { return file_; }

  // True when the store can be read or does not exist yet; false with the reason (naming
  // the file) when it exists but cannot be read. Such a store is never written over:
  // reads give nothing and writes fail.
  bool Readable(std::string* error = nullptr) const;

  // A value of another kind than asked for reads as missing. Key paths use "\" or "/"
  // between levels and compare without regard to case; "" is the root key.
  std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
  std::optional<std::uint32_t> GetNumber(std::string_view key, std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> GetBinary(std::string_view key, std::string_view name) const;
  bool KeyExists(std::string_view key) const;

  bool SetString(std::string_view key, std::string_view name, std::string_view value) const;
  bool SetNumber(std::string_view key, std::string_view name, std::uint32_t value) const;
  bool SetBinary(std::string_view key, std::string_view name, std::span<const std::uint8_t> value) const;
  bool DeleteValue(std::string_view key, std::string_view name) const;

  // The store's text as the program writes it (the parse of `text`, written again);
  // nothing when `text` is damaged. Works on bytes in memory, for the fuzz target.
  static std::optional<std::string> Rewritten(std::string_view text);

 private:
  std::filesystem::path file_;
};

}  // namespace kelvora::platform
