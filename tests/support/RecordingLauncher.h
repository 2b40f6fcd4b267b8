#pragma once
// A report launcher for tests: records what it was asked to open or print, and opens
// and prints only while `works` is set.
#include <string>
#include <vector>

#include "output/ReportLauncher.h"

namespace kelvora::test {

struct RecordingLauncher : output::ReportLauncher {
  bool works = true;
  std::vector<std::string> opened, printed;
  int waits = 0;
  bool Open(const std::string& path) override {
    opened.push_back(path);
    return works;
  }
  bool Print(const std::string& path) override {
    printed.push_back(path);
    return works;
  }
  bool WaitForPrinting(int) override {
    ++waits;
    return true;
  }
};

}  // namespace kelvora::test
