// The replay back end plays recordings that libsndfile writes here: WAV and FLAC, several
// channels, in a loop, resampled to the task's rate; channels the file lacks read 0 V.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>

#include "PacedTask.h"
#include "daq/BackendErrors.h"
#include "daq/ReplayBackend.h"
#include "platform/Clock.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

using std::chrono::milliseconds;
using test::PacedTask;

// Length of every recording; the checks wrap sample numbers with `% kFrames` to follow the loop,
// so 600 samples at 1000 Hz restart the file at samples 250 and 500.
constexpr int kFrames = 250;

// Channel c of frame i: a ramp of its own height, so every sample says where it came from.
double Recorded(int c, int i) { return (c + 1) * 0.1 * ((i % 50) / 50.0) * (i % 2 == 0 ? 1 : -1); }

void WriteRecording(const std::filesystem::path& path, int format, int channels, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // Frames are interleaved, all channels of frame i before frame i+1, as libsndfile expects: with
  // three channels the vector starts R(0,0), R(1,0), R(2,0), R(0,1).
  std::vector<double> frames;
  for (int i = 0; i < kFrames; ++i) {
    for (int c = 0; c < channels; ++c) frames.push_back(Recorded(c, i));
  }
  // sf_writef_double counts frames, not samples, so a whole write returns kFrames (250) whatever
  // the channel count.
  ASSERT_EQ(sf_writef_double(file, frames.data(), kFrames), kFrames);
  sf_close(file);
}

class ReplayBackendTest : public ::testing::Test {
 protected:
  // Gives the back end the fixture's virtual clock, so playback moves only when a test calls
  // clock.Advance; whyNot is printed if opening fails.
  std::unique_ptr<ReplayBackend> Open(const std::filesystem::path& path) {
    SimulatedWorld world;
    world.clock = &clock;
    std::string whyNot;
    auto backend = ReplayBackend::Open(path.string(), world, whyNot);
    EXPECT_TRUE(backend) << whyNot;
    return backend;
  }
  kelvora::test::TempFolder folder;
  platform::VirtualClock clock;
};

TEST_F(ReplayBackendTest, PlaysEveryChannelInALoopAndZerosWhereTheFileHasNone) {
  struct Case {
    const char* name;
    int format, channels;
    double tolerance;   // volts at 5 V full scale
  };
  // A 16-bit step at 5 V full scale is 5/32768, about 153 µV, and the tolerance adds 1% to it; the
  // float WAV keeps the values almost exactly.
  for (const Case c : {Case{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 1e-6},
                       Case{"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 5.0 / 32768 * 1.01}}) {
    SCOPED_TRACE(c.name);
    WriteRecording(folder / c.name, c.format, c.channels, 1000);
    auto backend = Open(folder / c.name);
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->Name(), "replay");
    // The file's own channel count, not the four inputs the task asks for.
    EXPECT_EQ(backend->fileChannels(), c.channels);
    // Four inputs, 100 samples a block at the file's own rate: 600 samples go round the
    // 250-frame recording more than twice.
    PacedTask task(*backend, {"SimDAQ1/ai0", "SimDAQ1/ai1", "SimDAQ1/ai2", "SimDAQ2/ai0"}, 1000.0, 100, 1000);
    task.Start();
    // 600 ms at 1000 samples a second is 600 samples, exactly six blocks of 100.
    clock.Advance(milliseconds(600));
    ASSERT_TRUE(task.WaitForBlocks(6));
    EXPECT_TRUE(task.readsOk());
    for (int b = 0; b < 6; ++b) {
      for (int ch = 0; ch < 4; ++ch) {
        const std::vector<double> block = task.Block(b, ch);
        for (int i = 0; i < 100; ++i) {
          const int sample = b * 100 + i;
          // Recorded values are scaled by 5 V. Block 3, i = 10, channel 1: sample 310 wraps to
          // frame 60, 60 % 50 = 10 and 60 is even, so 2 × 0.1 × 0.2 = 0.04, times 5 = 0.2 V.
          // Inputs past the file's channels, such as ai2 and SimDAQ2/ai0 for the two-channel FLAC,
          // expect 0.
          const double expected = ch < c.channels ? 5.0 * Recorded(ch, sample % kFrames) : 0.0;
          ASSERT_NEAR(block[i], expected, c.tolerance) << "block " << b << " channel " << ch << " sample " << i;
        }
      }
    }
  }
}

// At 500 Hz each recorded frame spans two samples of the 1000 Hz task: even samples fall on a
// frame and odd samples halfway, where the check expects the mean of the two neighbours.
TEST_F(ReplayBackendTest, ARecordingOfAnotherRateKeepsItsTimeScale) {
  WriteRecording(folder / "slow.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 500);
  auto backend = Open(folder / "slow.wav");
  ASSERT_TRUE(backend);
  PacedTask task(*backend, {"SimDAQ1/ai0"}, 1000.0, 100, 1000);
  task.Start();
  clock.Advance(milliseconds(200));
  ASSERT_TRUE(task.WaitForBlocks(2));
  const std::vector<double> block = task.Block(1, 0);   // samples 100..199: frames 50..99.5
  for (int i = 0; i < 100; i += 2) {
    // For example, i = 4 is sample 104, frame 52, and sample 105 is the mean of frames 52 and 53.
    const int frame = (100 + i) / 2;
    EXPECT_NEAR(block[i], 5.0 * Recorded(0, frame), 1e-6);
    EXPECT_NEAR(block[i + 1], 5.0 * (Recorded(0, frame) + Recorded(0, frame + 1)) / 2, 1e-6);
  }
}

TEST_F(ReplayBackendTest, AFileThatCannotBePlayedIsRefusedWithItsReason) {
  kelvora::test::WriteBytes(folder / "text.wav", "this is not a recording\n");
  {
    // A valid header without a single frame.
    SF_INFO info{};
    info.samplerate = 1000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((folder / "empty.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // Closing without a write leaves a valid WAV header with zero frames.
    sf_close(file);
  }
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  // The folder itself is a directory. Each reason must name the path and contain its own phrase.
  for (const Case& c : {Case{folder / "missing.wav", "does not exist"}, Case{folder.path(), "not a regular file"},
                        Case{folder / "text.wav", "cannot be played"}, Case{folder / "empty.wav", "no samples"}}) {
    std::string whyNot;
    EXPECT_FALSE(ReplayBackend::Open(c.path.string(), SimulatedWorld{}, whyNot)) << c.path;
    EXPECT_NE(whyNot.find(c.path.string()), std::string::npos) << whyNot;
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
  }
}

}  // namespace
}  // namespace kelvora::daq
