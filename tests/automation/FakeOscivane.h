/*
 * Stands in for the vibration application in the link tests. FakeOscivaneState holds everything
 * the test sets and everything the fakes record. FakeControl and FakeData keep a reference to that
 * state: each call appends to calls and answers with the code failWith gives its method name.
 * FakeConnector hands out those objects unless the matching refuse code is nonzero. The state must
 * be set up before the calls and must outlive every object the connector creates.
 */
#pragma once
// Oscivane as the link's tests need it: both interfaces over one shared state that the
// test sets, every call written to a log, and a connector that may refuse either one.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/OscivaneInterfaces.h"

namespace kelvora::automation::testing {

struct FakeOscivaneState {
  std::vector<std::string> calls;                 // "RunTest /p/a.qsp", "StopTest", "Status", ...
  std::map<std::string, HResult> failWith;        // method name -> code it answers with
  std::deque<std::uint32_t> statusWords;          // consumed by Status; the last one stays
  std::string statusText = "Idle";
  int channelCount = 8;
  // Returned whole by GetChannelValues, whatever channelCount says.
  std::array<float, kOscivaneChannels> channels{};
  std::string unit = "g";
  std::map<HResult, std::string> errorTexts;      // what GetErrorText explains
  std::string windowClass = "OscivaneClass";     // the class of its window; empty: none
  HResult refuseControl = 0;                      // nonzero: creating the interface fails
  // Like refuseControl, but for CreateData.
  HResult refuseData = 0;

  // Methods not named in failWith answer 0.
  HResult Answer(const std::string& method) const {
    auto it = failWith.find(method);
    return it == failWith.end() ? 0 : it->second;
  }
};

class FakeControl final : public OscivaneControl {
 public:
  explicit FakeControl(FakeOscivaneState& s) : s_(s) {}
  HResult RunTest(const std::string& path) override { return Log("RunTest", " " + path); }
  HResult StopTest() override { return Log("StopTest", ""); }
  // On failure the outputs are left untouched. An empty statusWords leaves status as the caller
  // had it, and the last word is repeated on every later poll.
  HResult Status(int capacity, std::string& text, std::uint32_t& status) override {
    const HResult r = Log("Status", "");
    if (Failed(r)) return r;
    if (!s_.statusWords.empty()) {
      status = s_.statusWords.front();
      if (s_.statusWords.size() > 1) s_.statusWords.pop_front();
    }
    text = s_.statusText;
    return r;
  }
  HResult EditTest(const std::string& path) override { return Log("EditTest", " " + path); }

 private:
  // The call is logged before its answer is looked up, so failed calls also appear in calls.
  HResult Log(const std::string& method, const std::string& args) {
    s_.calls.push_back(method + args);
    return s_.Answer(method);
  }
  FakeOscivaneState& s_;
};

class FakeData final : public OscivaneData {
 public:
  explicit FakeData(FakeOscivaneState& s) : s_(s) {}
  // count is reported as set even when it exceeds the array size, which lets tests probe the
  // caller's bounds handling.
  HResult GetChannelValues(int& count, std::array<float, kOscivaneChannels>& values) override {
    s_.calls.push_back("GetChannelValues");
    if (const HResult r = s_.Answer("GetChannelValues"); Failed(r)) return r;
    count = s_.channelCount;
    values = s_.channels;
    return 0;
  }
  HResult GetAccelerationUnit(std::string& text, int reserved) override {
    s_.calls.push_back("GetAccelerationUnit");
    if (const HResult r = s_.Answer("GetAccelerationUnit"); Failed(r)) return r;
    text = s_.unit;
    return 0;
  }
  // Ignores failWith. A code with no entry in errorTexts returns HResultOf(0x80004005) and leaves
  // text unchanged.
  HResult GetErrorText(std::string& text, HResult code) override {
    s_.calls.push_back("GetErrorText");
    auto it = s_.errorTexts.find(code);
    if (it == s_.errorTexts.end()) return HResultOf(0x80004005);
    text = it->second;
    return 0;
  }

 private:
  FakeOscivaneState& s_;
};

class FakeConnector final : public OscivaneConnector {
 public:
  explicit FakeConnector(FakeOscivaneState& s) : s_(s) {}
  // error is always written; a nonzero value means no interface is returned.
  std::unique_ptr<OscivaneControl> CreateControl(HResult& error) override {
    error = s_.refuseControl;
    return error ? nullptr : std::make_unique<FakeControl>(s_);
  }
  std::unique_ptr<OscivaneData> CreateData(HResult& error) override {
    error = s_.refuseData;
    return error ? nullptr : std::make_unique<FakeData>(s_);
  }
  // Every attempt is logged; only an exact match with windowClass succeeds.
  bool RaiseWindow(const std::string& windowClass) override {
    s_.calls.push_back("Raise " + windowClass);
    return windowClass == s_.windowClass;
  }

 private:
  FakeOscivaneState& s_;
};

}  // namespace kelvora::automation::testing
