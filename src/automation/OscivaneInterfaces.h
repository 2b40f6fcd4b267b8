#pragma once
// The two interfaces of the vibration-control application (Oscivane) as the link uses
// them, whatever carries the calls: the session bus in the desktop program, a fake in
// the tests. Every method answers with an HRESULT-style code: negative is a failure and
// the code says which. Texts are UTF-8, as the bus carries them; the link converts to
// and from the core's Windows-1252 at its edge.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kelvora::automation {

using HResult = std::int32_t;

constexpr HResult HResultOf(std::uint32_t bits) { return static_cast<HResult>(bits); }
constexpr bool Failed(HResult code) { return code < 0; }

inline constexpr int kOscivaneChannels = 8;
inline constexpr int kStatusTextCapacity = 256;   // UTF-16 characters, terminator included
inline constexpr int kPathCapacity = 256;

// Start, stop, watch and edit Oscivane's tests.
class OscivaneControl {
 public:
  virtual ~OscivaneControl() = default;
  virtual HResult RunTest(const std::string& path) = 0;
  virtual HResult StopTest() = 0;
  // Fills the status text (at most `capacity` - 1 characters) and the status word.
  virtual HResult Status(int capacity, std::string& text, std::uint32_t& status) = 0;
  virtual HResult EditTest(const std::string& path) = 0;
};

// Oscivane's readings and the texts of its codes.
class OscivaneData {
 public:
  virtual ~OscivaneData() = default;
  // `count` holds the capacity on entry and the number of values written on return.
  virtual HResult GetChannelValues(int& count, std::array<float, kOscivaneChannels>& values) = 0;
  virtual HResult GetAccelerationUnit(std::string& text, int reserved) = 0;
  virtual HResult GetErrorText(std::string& text, HResult code) = 0;
};

// What reaches the application: creates the interfaces and brings its window forward.
class OscivaneConnector {
 public:
  virtual ~OscivaneConnector() = default;
  // Null on failure, with `error` set to the code.
  virtual std::unique_ptr<OscivaneControl> CreateControl(HResult& error) = 0;
  virtual std::unique_ptr<OscivaneData> CreateData(HResult& error) = 0;
  // Brings forward the application's window of `windowClass`; false when it has none.
  virtual bool RaiseWindow(const std::string& windowClass) = 0;
};

}  // namespace kelvora::automation
