/*
 * Plays a sound file, read with libsndfile, as the voltage inputs of the simulated back end.
 * ReplayBackend::Open checks and opens the file as one Recording shared by every channel. Each
 * voltage channel gets a ReplayChannel that reads one file column, chosen by the channel's
 * creation position and scaled by its full scale; other channel kinds are left to
 * SimulatedBackend. Recording reads frames on demand into a cache under its mutex, loops the file
 * without end, and resamples linearly when the task's rate differs from the file's.
 */
#include "daq/ReplayBackend.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/Log.h"

namespace kelvora::daq {

// The open file, read on demand in runs of frames that every channel of a read shares:
// a recording can be far larger than memory should hold.
class ReplayBackend::Recording {
 public:
  // Checks in turn that the path can be reached, is a regular file, opens in libsndfile, and holds
  // channels, frames and a rate and is seekable; the first failure sets whyNot and returns null.
  static std::shared_ptr<Recording> Open(const std::string& path, std::string& whyNot) {
    const std::string prefix = "Replay File \"" + path + "\" cannot be played: ";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      whyNot = prefix + "it does not exist or cannot be reached.";
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      whyNot = prefix + "it is not a regular file.";
      return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
      whyNot = prefix + sf_strerror(nullptr);
      return nullptr;
    }
    // Seeking is required because Load seeks to the start of each run and at every wrap.
    if (info.channels < 1 || info.frames < 1 || info.samplerate < 1 || !info.seekable) {
      sf_close(file);
      whyNot = prefix + "it holds no samples.";
      return nullptr;
    }
    return std::shared_ptr<Recording>(new Recording(path, file, info));
  }

  ~Recording() { sf_close(file_); }

  int channels() const { return info_.channels; }
  double rate() const { return info_.samplerate; }

  // Samples `first`.. of file channel `channel` for a task at `taskRate`, in volts.
  void Column(int channel, std::uint64_t first, double taskRate, double fullScale, std::span<double> out) {
    if (out.empty()) return;
    std::lock_guard lock(mutex_);
    // File frames per task sample: with a 48000 Hz file and a 1000 Hz task the step is 48, so
    // sample 2 reads near frame 96.
    const double step = rate() / taskRate;
    const auto at = [&](std::uint64_t frame) { return cache_[(frame - cacheFirst_) * channels() + channel]; };
    // Equal rates copy frames straight through, with no interpolation.
    if (step == 1.0) {
      Load(first, out.size());
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = at(first + i) * fullScale;
      return;
    }
    const auto firstFrame = static_cast<std::uint64_t>(std::floor(static_cast<double>(first) * step));
    const auto lastFrame = static_cast<std::uint64_t>(std::floor(static_cast<double>(first + out.size() - 1) * step));
    // Two frames beyond the span are loaded so at(frame + 1) exists for the last frame. With first
    // 0, three samples and step 1.5, the positions are 0, 1.5 and 3, so frames 0 to 4 are loaded.
    Load(firstFrame, lastFrame - firstFrame + 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double position = static_cast<double>(first + i) * step;
      // The clamp keeps floating-point rounding from indexing outside the loaded run.
      const auto frame = std::clamp(static_cast<std::uint64_t>(std::floor(position)), firstFrame, lastFrame);
      const double fraction = position - static_cast<double>(frame);
      // Interpolates linearly between neighbouring frames, then multiplies the file's value by
      // fullScale.
      out[i] = (at(frame) + (at(frame + 1) - at(frame)) * fraction) * fullScale;
    }
  }

 private:
  Recording(std::string path, SNDFILE* file, SF_INFO info) : path_(std::move(path)), file_(file), info_(info) {}

  // Frames first.. first + count - 1 of the endless loop into the cache, unless there.
  void Load(std::uint64_t first, std::size_t count) {
    // The cache is kept only for the same start and count, so the channels of one read share a
    // single load.
    if (first == cacheFirst_ && count == cacheFrames_) return;
    const auto frames = static_cast<std::uint64_t>(info_.frames);
    cache_.assign(count * static_cast<std::size_t>(channels()), 0.0f);
    cacheFirst_ = first;
    cacheFrames_ = count;
    // The file loops: the start wraps modulo its length, and each run stops at the file's end.
    std::uint64_t position = first % frames;
    bool seekNeeded = true;
    for (std::size_t filled = 0; filled < count;) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - filled, frames - position));
      sf_count_t got = -1;
      if (!seekNeeded || sf_seek(file_, static_cast<sf_count_t>(position), SEEK_SET) >= 0) {
        got = sf_readf_float(file_, cache_.data() + filled * channels(), static_cast<sf_count_t>(want));
      }
      // A short read leaves the rest of the run at the zeros from assign, and the warning is given
      // only once per recording.
      if (got < static_cast<sf_count_t>(want) && !warned_) {
        // The rest stays silent; the file changed or failed under us.
        warned_ = true;
        platform::LogWarning("Replay File \"" + path_ + "\": reading failed (" + sf_strerror(file_) +
                             "); silence is played in its place");
      }
      filled += want;
      position = (position + want) % frames;
      // A seek is needed after a short read, since the file position is then unknown, or after
      // wrapping to frame 0; otherwise the next read continues where the last one ended.
      seekNeeded = got < static_cast<sf_count_t>(want) || position == 0;
    }
  }

  std::string path_;
  std::mutex mutex_;
  SNDFILE* file_;
  SF_INFO info_;
  std::vector<float> cache_;   // frames, interleaved as in the file
  std::uint64_t cacheFirst_ = 0;
  std::size_t cacheFrames_ = 0;
  bool warned_ = false;
};

namespace {

class ReplayChannel final : public InputSignal {
 public:
  ReplayChannel(std::shared_ptr<ReplayBackend::Recording> recording, int channel, double fullScale)
      : recording_(std::move(recording)), channel_(channel), fullScale_(fullScale) {}

  void Fill(std::uint64_t first, double rate, std::span<double> out) override {
    // Channels past the file's channel count read as silence.
    if (channel_ >= recording_->channels()) {
      std::fill(out.begin(), out.end(), 0.0);
      return;
    }
    recording_->Column(channel_, first, rate, fullScale_, out);
  }

 private:
  std::shared_ptr<ReplayBackend::Recording> recording_;
  int channel_;
  double fullScale_;
};

}  // namespace

std::unique_ptr<ReplayBackend> ReplayBackend::Open(const std::string& path, SimulatedWorld world,
                                                   std::string& whyNot) {
  auto recording = Recording::Open(path, whyNot);
  if (!recording) return nullptr;
  return std::unique_ptr<ReplayBackend>(new ReplayBackend(std::move(recording), std::move(world)));
}

ReplayBackend::ReplayBackend(std::shared_ptr<Recording> recording, SimulatedWorld world)
    : SimulatedBackend(std::move(world)), recording_(std::move(recording)) {}

ReplayBackend::~ReplayBackend() = default;

int ReplayBackend::fileChannels() const { return recording_->channels(); }

double ReplayBackend::fileRate() const { return recording_->rate(); }

std::unique_ptr<InputSignal> ReplayBackend::MakeInputSignal(const ChannelInfo& channel) {
  if (channel.kind != ChannelKind::Voltage) return SimulatedBackend::MakeInputSignal(channel);
  // The larger magnitude of the range, e.g. 10 for min -10 and max 5.
  const double fullScale = std::max(std::abs(channel.min), std::abs(channel.max));
  // The channel's creation position in its task selects the file column.
  return std::make_unique<ReplayChannel>(recording_, channel.position, fullScale);
}

}  // namespace kelvora::daq
