#pragma once
// A chamber document on a fresh data folder, with a prompt that records every message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"

namespace kelvora::chamber::testing {

class ChamberFixture : public ::testing::Test {
 protected:
  ChamberFixture() { doc = MakeDoc(); }

  std::unique_ptr<CChamberDoc> MakeDoc(config::UnitFactors units = {}) {
    ChamberDocContext context;
    context.prompt = &prompt;
    context.folders.data = folder.WithSlash();
    context.folders.program = folder.WithSlash();
    context.units = units;
    return std::make_unique<CChamberDoc>(context);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : prompt.messages) texts.push_back(m.text);
    return texts;
  }

  // A profile of `n` points with distinct values, segment k lasting k minutes.
  void MakeProfile(CChamberDoc& d, int n) {
    d.pointCount = n;
    for (int k = 0; k < n; ++k) {
      d.time[k] = k == 0 ? 0.0f : static_cast<float>(k);
      d.temperature[k] = 20.0f + k;
      d.humidity[k] = 40.0f + k;
      d.vibration[k] = 1.0f + 0.5f * k;
      d.deviation[k] = 2.0f + k;
      d.events[k] = 1 << (k % 8);
      d.kind[k] = kNorm;
      d.pidSet[k] = k % 5;
      SetFixedText(d.vibTestName[k], "test" + std::to_string(k));
    }
    d.BuildDemandCurve();
  }

  test::TempFolder folder;
  platform::RecordingPrompt prompt;
  std::unique_ptr<CChamberDoc> doc;
};

}  // namespace kelvora::chamber::testing
