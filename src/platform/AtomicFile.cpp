#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/SecureRandom.h"

namespace kelvora::platform {

namespace {

// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinkDepth = 40;

void SetError(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + std::strerror(code);
}

ReadResult MissingNamed(ReadResult result, const std::filesystem::path& file, std::string* error) {
  if (result == ReadResult::Missing && error) *error = "cannot read " + file.string() + ": no such file";
  return result;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string RandomSuffix() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::array<std::uint8_t, 8> bytes{};
  if (!FillSecureRandom(bytes)) {
    // Exclusive creation still protects the file; the name is merely less random.
    const auto seed = static_cast<std::uint64_t>(::getpid()) * 2654435761u ^
                      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bytes));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed >> (i * 8));
  }
  std::string out;
  for (std::uint8_t b : bytes) out += kDigits[b % 36];
  return out;
}

// Creates the temporary file exclusively. Mode 0666 lets the umask decide a new file's
// permissions, as every other program's new files do.
int CreateTemporary(const std::filesystem::path& folder, const std::string& name, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = (folder / ("." + name + std::string(kSaveTempMarker) + RandomSuffix())).string();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Moves the finished temporary file into place. KeepExisting never replaces a file
// that appeared meanwhile, not even one another process wrote a moment ago.
int MoveIntoPlace(const std::string& from, const std::filesystem::path& to, SaveMode mode) {
  if (mode == SaveMode::Replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails just as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

bool ResolveSaveTarget(const std::filesystem::path& path, std::filesystem::path& resolved,
                       std::string* error) {
  std::filesystem::path current = path;
  for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      resolved = current;
      return true;
    }
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink(current, ec);
    if (ec) {
      SetError(error, "cannot follow the link " + current.string(), ec.value());
      return false;
    }
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  SetError(error, "cannot follow the link " + path.string(), ELOOP);
  return false;
}

SaveResult SaveFileAtomically(const std::filesystem::path& requested, std::span<const std::uint8_t> bytes,
                              SaveMode mode, std::string* error) {
  std::filesystem::path target;
  if (!ResolveSaveTarget(requested, target, error)) return SaveResult::Failed;
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (mode == SaveMode::KeepExisting) return SaveResult::Exists;
    if (!S_ISREG(old.st_mode)) {
      if (error) *error = "cannot replace " + target.string() + ": it is not a regular file";
      return SaveResult::Failed;
    }
    // A read-only file stays as it is, even for a user (root) whom the system would let
    // replace it: the permission is how the owner said "keep this".
    if (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) {
      if (error) *error = "cannot replace " + target.string() + ": the file is read-only";
      return SaveResult::Failed;
    }
  }

  std::string temporary;
  int fd = CreateTemporary(folder, target.filename().string(), temporary);
  if (fd < 0) {
    SetError(error, "cannot create a file in " + folder.string(), errno);
    return SaveResult::Failed;
  }
  auto fail = [&](const std::string& what, int code) {
    ::unlink(temporary.c_str());
    SetError(error, what, code);
    return SaveResult::Failed;
  };
  if (exists) {
    // The replacement keeps the old file's permissions and, where allowed, its owner.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not the owner: the file becomes the saving user's, as with any editor.
    }
    ::fchmod(fd, old.st_mode & 07777);
  }
  if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
    int code = errno;
    ::close(fd);
    return fail("cannot write " + target.string(), code);
  }
  if (::close(fd) != 0) return fail("cannot write " + target.string(), errno);
  if (int code = MoveIntoPlace(temporary, target, mode); code != 0) {
    ::unlink(temporary.c_str());
    if (code == EEXIST && mode == SaveMode::KeepExisting) return SaveResult::Exists;
    SetError(error, "cannot replace " + target.string(), code);
    return SaveResult::Failed;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return SaveResult::Written;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* error) {
  return SaveFileAtomically(target, bytes, SaveMode::Replace, error) == SaveResult::Written;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error) {
  return WriteFileAtomically(
      target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

int OpenInputFile(const std::filesystem::path& file, std::string* error, std::uintmax_t maxBytes,
              ReadResult& result, off_t& size) {
  result = ReadResult::Failed;
  // Non-blocking open: a FIFO must be refused, not waited on for a writer.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT) {
      result = ReadResult::Missing;
    } else {
      SetError(error, "cannot read " + file.string(), code);
    }
    return -1;
  }
  auto fail = [&](const std::string& why) {
    ::close(fd);
    if (error) *error = "cannot read " + file.string() + ": " + why;
    return -1;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail("it is a folder");
  if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return fail("it is larger than the limit of " + std::to_string(maxBytes / (1024 * 1024)) + " MB");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = info.st_size;
  result = ReadResult::Read;
  return fd;
}

bool CheckInputFile(const std::filesystem::path& file, std::string* error, std::uintmax_t maxBytes) {
  ReadResult result = ReadResult::Failed;
  off_t size = 0;
  const int fd = OpenInputFile(file, error, maxBytes, result, size);
  if (fd >= 0) ::close(fd);
  MissingNamed(result, file, error);
  return fd >= 0;
}

namespace {

// Buffers the whole-file read fills: Grow keeps the bytes read so far and returns where
// the rest goes.
struct StringSink {
  std::string bytes;
  char* Grow(std::size_t size) {
    bytes.resize(size);
    return bytes.data();
  }
  void Finish(std::size_t size) { bytes.resize(size); }
};

struct UnclearedSink {
  FileBytes bytes;
  std::size_t capacity = 0;
  char* Grow(std::size_t size) {
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (bytes.data) std::memcpy(grown.get(), bytes.data.get(), std::min(capacity, size));
    bytes.data = std::move(grown);
    capacity = size;
    return reinterpret_cast<char*>(bytes.data.get());
  }
  void Finish(std::size_t size) { bytes.size = size; }
};

template <typename Sink>
ReadResult ReadInto(const std::filesystem::path& file, Sink& sink, std::string* error,
                    std::uintmax_t maxBytes) {
  ReadResult result = ReadResult::Failed;
  off_t size = 0;
  const int fd = OpenInputFile(file, error, maxBytes, result, size);
  if (fd < 0) return result;
  // Read straight into a buffer of the file's size: no growing, no second copy. A file
  // that grows meanwhile is read to its end, still held to the limit.
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  char* buffer = sink.Grow(capacity);
  std::size_t filled = 0;
  for (;;) {
    if (filled == capacity) {
      if (capacity > maxBytes) {
        if (error) *error = "cannot read " + file.string() + ": it grew past the limit";
        ::close(fd);
        return ReadResult::Failed;
      }
      capacity *= 2;
      buffer = sink.Grow(capacity);
    }
    ssize_t n = ::read(fd, buffer + filled, capacity - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read " + file.string(), errno);
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  sink.Finish(filled);
  ::close(fd);
  return ReadResult::Read;
}

}  // namespace

ReadResult ReadExistingFile(const std::filesystem::path& file, std::string& bytes, std::string* error,
                            std::uintmax_t maxBytes) {
  StringSink sink;
  const ReadResult result = ReadInto(file, sink, error, maxBytes);
  if (result == ReadResult::Read) bytes = std::move(sink.bytes);
  return result;
}

ReadResult ReadExistingFile(const std::filesystem::path& file, FileBytes& bytes, std::string* error,
                            std::uintmax_t maxBytes) {
  UnclearedSink sink;
  const ReadResult result = ReadInto(file, sink, error, maxBytes);
  if (result == ReadResult::Read) bytes = std::move(sink.bytes);
  return result;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string* error,
                   std::uintmax_t maxBytes) {
  return MissingNamed(ReadExistingFile(file, bytes, error, maxBytes), file, error) == ReadResult::Read;
}

bool ReadWholeFile(const std::filesystem::path& file, FileBytes& bytes, std::string* error,
                   std::uintmax_t maxBytes) {
  return MissingNamed(ReadExistingFile(file, bytes, error, maxBytes), file, error) == ReadResult::Read;
}

}  // namespace kelvora::platform
