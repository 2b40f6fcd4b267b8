#pragma once
// The controller communication log "debug.txt": every frame sent is written as a line
// ">>" followed by a line of its bytes ("%2x " each), every reply the same under "<<".
// Used by drivers whose "System Parameters" key "Debug Communications" is set.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace kelvora::controllers {

class CommLog {
 public:
  // When [System Parameters] "Debug Communications" is nonzero: deletes any old
  // "debug.txt" in `folder` and starts it anew. Otherwise (or when it cannot be
  // created) returns null, and the driver logs nothing.
  static std::unique_ptr<CommLog> OpenIfEnabled(const platform::IniFile& ini,
                                                const std::filesystem::path& folder);
  explicit CommLog(std::FILE* file) : file_(file) {}
  ~CommLog();
  CommLog(const CommLog&) = delete;
  CommLog& operator=(const CommLog&) = delete;

  void Sent(std::string_view bytes) { Dump(">>", bytes); }
  void Received(std::string_view bytes) { Dump("<<", bytes); }

  // The two lines of one dump, as written.
  static std::string Format(std::string_view marker, std::string_view bytes);

 private:
  void Dump(std::string_view marker, std::string_view bytes);
  std::mutex mutex_;
  std::FILE* file_;
};

}  // namespace kelvora::controllers
