/*
 * Wraps the dynamic loader with one owned handle per object: it can be moved but not copied, and
 * it is closed on destruction or when Open loads again; Symbol looks up exports in whatever Open
 * loaded.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace kelvora::platform {

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

bool SharedLibrary::Open(const std::string& path, std::string& whyNot) {
  if (handle_) dlclose(handle_);
  // Clears any stale loader error so that the dlerror call below reports only this dlopen's
  // failure.
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* reason = dlerror();
    whyNot = reason ? reason : "cannot load " + path;
    return false;
  }
  return true;
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace kelvora::platform
