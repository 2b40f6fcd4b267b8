#pragma once
// A shared library loaded at run time, for optional vendor libraries the program
// works without.
#include <string>

namespace kelvora::platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Loads the library (a bare file name is looked up the system's way); false, with
  // the loader's reason in `whyNot`, when it cannot be loaded. Once loaded it stays in
  // memory until the process ends: threads it started may still be returning into it.
  bool Open(const std::string& path, std::string& whyNot);
  bool IsOpen() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace kelvora::platform
