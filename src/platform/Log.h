#pragma once
// The one logging facility of the core. Messages go to a sink (stderr by default;
// the desktop program and tests may replace it). Never used for operator messages,
// which go through Prompt.
#include <functional>
#include <string_view>

namespace kelvora::platform {

enum class LogLevel { Debug, Info, Warning, Error };

void Log(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view text) { Log(LogLevel::Info, text); }
inline void LogWarning(std::string_view text) { Log(LogLevel::Warning, text); }
inline void LogError(std::string_view text) { Log(LogLevel::Error, text); }

using LogSink = std::function<void(LogLevel, std::string_view)>;
// Replaces the sink; returns the previous one. An empty sink restores stderr.
LogSink SetLogSink(LogSink sink);
// Messages below this level are dropped (default Info).
void SetLogLevel(LogLevel level);

}  // namespace kelvora::platform
