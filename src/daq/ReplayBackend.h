#pragma once
// The simulated device with a recording as its accelerometers: a multichannel WAV or
// FLAC file (anything libsndfile reads) played in a loop, for demonstrations and for
// trying the analysis on real recordings. The task's k-th voltage channel plays the
// file's channel k (from 0); channels beyond the file's count read 0 V. A full-scale
// sample (1.0) is the channel's range limit (5 V on the accelerometer inputs). A file
// recorded at another rate than the task's is resampled (linear interpolation), so time
// keeps its scale. Thermocouples, digital inputs and outputs are the simulated ones.
#include <memory>
#include <string>

#include "daq/SimulatedBackend.h"

namespace kelvora::daq {

class ReplayBackend final : public SimulatedBackend {
 public:
  // The recording in `path`, opened for playing; null, with the reason in `whyNot`,
  // when it is not a regular file that libsndfile can read or holds no samples.
  static std::unique_ptr<ReplayBackend> Open(const std::string& path, SimulatedWorld world, std::string& whyNot);
  ~ReplayBackend() override;

  std::string Name() const override { return "replay"; }
  int fileChannels() const;
  double fileRate() const;

 // The open file, shared by the channels that play it.
  class Recording;

 protected:
  std::unique_ptr<InputSignal> MakeInputSignal(const ChannelInfo& channel) override;

 private:
  ReplayBackend(std::shared_ptr<Recording> recording, SimulatedWorld world);

  std::shared_ptr<Recording> recording_;
};

}  // namespace kelvora::daq
