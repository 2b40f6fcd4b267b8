/*
 * Drops messages below a process-wide minimum level and hands the rest to a replaceable sink, or
 * writes them to stderr when no sink is set. The mutex, the sink and the level are function-local
 * statics, built on first use.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace kelvora::platform {

namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

std::atomic<int>& MinimumLevel() {
  static std::atomic<int> level{static_cast<int>(LogLevel::Info)};
  return level;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "log";
}

}  // namespace

void Log(LogLevel level, std::string_view text) {
  // Levels compare by enum order, with Debug lowest, so the default Info drops only Debug.
  if (static_cast<int>(level) < MinimumLevel().load()) return;
  std::lock_guard lock(SinkMutex());
  // The sink runs under the mutex, so its calls never overlap each other or a SetLogSink.
  if (Sink()) {
    Sink()(level, text);
    return;
  }
  std::string line = "kelvora: ";
  line += LevelName(level);
  line += ": ";
  line += text;
  line += '\n';
  // Example: Warning with the text "late" writes "kelvora: warning: late" and a newline in one
  // fwrite.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  LogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

void SetLogLevel(LogLevel level) { MinimumLevel().store(static_cast<int>(level)); }

}  // namespace kelvora::platform
