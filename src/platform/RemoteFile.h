#pragma once
// The remote-control file a supervising system writes and the status file that answers
// it. The command file is outside input: only a regular file is read, and only its first
// line of at most 255 bytes, so a FIFO, a device or a huge file can neither block nor
// flood the main cycle.
#include <cstdint>
#include <optional>
#include <string>

namespace kelvora::platform {

inline constexpr std::size_t kRemoteLineMax = 255;

enum class RemoteFileKind { Missing, Regular, NotRegular };

struct RemoteFileStatus {
  RemoteFileKind kind = RemoteFileKind::Missing;
  std::int64_t modified = 0;   // nanoseconds since 1970
  std::int64_t size = 0;
};

RemoteFileStatus StatRemoteFile(const std::string& path);

// The first line (the line end kept, a CR before it dropped), or nullopt when the file
// cannot be opened or read, or is no longer a regular file.
std::optional<std::string> ReadRemoteCommandLine(const std::string& path);

// Writes the reply as it stands, in place of the old status file; false when it could
// not be written.
bool WriteRemoteStatus(const std::string& path, const std::string& reply);

}  // namespace kelvora::platform
