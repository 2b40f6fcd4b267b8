#pragma once
// The chamber document: the profile, its demand curve, the recorded data and the run
// fields of one chamber test. Pure data and rules: no windows, no controller. Messages
// to the operator go through the Prompt of its context.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "chamber/ChamberConstants.h"
#include "chamber/ChamberProfile.h"
#include "chamber/ControlDoc.h"
#include "chamber/FixedHeapArray.h"
#include "config/Settings.h"
#include "config/Units.h"
#include "platform/Prompt.h"

namespace kelvora::chamber {

struct OldDataGraphValues;
class ChamberFileSource;

using SampleArray = FixedHeapArray<float, kMaxSamples>;
using IntSampleArray = FixedHeapArray<std::int32_t, kMaxSamples>;

// What the controller driver in use offers; copied into the document by ResetToDefaults.
struct ControllerCapabilities {
  int tempChannels = 2;
  int hasHumidity = 1;
  int hasVibration = 0;
  int eventCount = 8;
  int controllerKind = 0;
};

// Everything from outside the document that its rules read.
struct ChamberDocContext {
  platform::Prompt* prompt = nullptr;   // null: messages are only logged
  config::Folders folders;                 // folders.data is the program data folder
  config::UnitFactors units;               // the factor set in force
  ControllerCapabilities controller;
};

// The set-point timeline: parallel arrays indexed by demand sample.
struct DemandCurve {
  int count = 0;                        // D
  SampleArray time;                     // minutes
  SampleArray temperature;
  SampleArray humidity;
  SampleArray vibration;
  IntSampleArray events;
  IntSampleArray pidSet;
  SampleArray deviation;
  IntSampleArray marker;                // vibration test marker: point index, -1 none
  IntSampleArray segment;
  SampleArray segmentEnd;               // minutes
};

// What the last file read found, for the callers that recompute derived values.
struct LoadSummary {
  bool dataFile = false;                // type "DatC"
  bool hadProfileSizes = false;         // the "QroC" section was read
  bool hadDemandTime = false;           // "NatC"
  bool hadSpectra = false;
  std::array<bool, kVibChannels> blockRead{};   // a waveform block was read for the channel
  int version = 0;
};

// The arrays a file read wrote, and how many leading entries of each.
class WrittenArrays {
 public:
  void Mark(const void* array, std::size_t count);
  std::size_t Count(const void* array) const;   // 0 when the read did not write it

 private:
  // Every record array, waveform block and spectrum fits; a file that repeats a
  // section marks the same array again.
  std::array<const void*, 128> arrays_{};
  std::array<std::size_t, 128> counts_{};
  std::size_t size_ = 0;
};

// The recorded arrays a reset leaves to be cleared: the leading entries that could hold
// data, and what a file read has written over since.
struct RecordClearing {
  std::size_t records = 0;   // of each record array
  std::size_t block = 0;     // of each waveform block; half as many of each spectrum
  WrittenArrays written;
};

// Cell columns of the segment table that take a number or "off".
enum class PointField { Time, Temperature, Deviation, Humidity, Vibration };
enum class RateQuantity { Temperature, Humidity };

class CChamberDoc : public CControlDoc, public ChamberProfile {
 public:
  explicit CChamberDoc(ChamberDocContext context);
  CChamberDoc& operator=(const CChamberDoc&) = delete;

  // A copy of the whole document as it is now that tells the operator nothing (its
  // prompt is null), for work on another thread while the test goes on changing this
  // one; null when memory for it runs out.
  std::unique_ptr<CChamberDoc> Snapshot() const;

  ChamberDocContext& context() { return context_; }
  const ChamberDocContext& context() const { return context_; }

  // --- profile ---
  void ResetToDefaults();
  // ResetToDefaults for reading a file over the document: the recorded arrays are left
  // to ClearRecordedArrays after the read, which clears each only past what the file
  // wrote. A data file writes nearly all of them: clearing megabytes first only to
  // overwrite them cost as much as reading the file.
  RecordClearing ResetToDefaultsForRead();
  void ClearRecordedArrays(const RecordClearing& clearing);
  bool CopyProfileFrom(const CChamberDoc& other);
  double TotalTimeMinutes() const;
  void BuildDemandCurve();
  std::string SegmentText(int k) const;
  bool InsertPoint(int after);
  bool DeletePoint(int index);
  // Cell edits of the segment table: "off" stores the off marker, other text a number.
  bool SetPointText(PointField field, int k, std::string_view text);
  // Rate column: sets time[k] = |end - start| / rate when both are positive.
  bool SetSegmentRate(RateQuantity quantity, int k, float ratePerMinute);
  void ConvertUnits(const config::UnitFactors& oldUnits, const config::UnitFactors& newUnits);

  // Demand array growth and thinning (the run engine grows the curve past its end).
  void SetDemandCount(int n);

  // --- chamber files ---
  // Reads a profile or data file from memory into the document.
  bool Serialize(std::span<const std::uint8_t> bytes);
  // The bytes of the profile sections, and of whole files in the current format.
  void WriteProfile(std::vector<std::uint8_t>& out);
  std::vector<std::uint8_t> BuildProfileFile();
  std::vector<std::uint8_t> BuildDataFile();
  bool SaveProfileFile(const std::string& path = {});
  // Writes a data file; an empty path means the automatic name, which never replaces a
  // file this run did not write (the next free number is taken instead). Returns the
  // path written, or empty on failure with the reason logged and put in `error`.
  std::string SaveDataFile(const std::string& path = {}, std::string* error = nullptr);
  std::string AutomaticDataFileName() const;
  // The profile's data folder, or the data folder's "Data" when the profile names none.
  std::string DataFolderInUse() const;
  // Reads a file and applies it. A complete profile file becomes the "Last Chamber Test"
  // unless rememberAsLastTest is false (tools that only look at a file).
  bool OpenFile(const std::string& path, bool rememberAsLastTest = true);

  const LoadSummary& lastLoad() const { return lastLoad_; }

  // --- the older generation's text formats, read only ---
  // An old ".chm" profile replaces the profile (ResetToDefaults first); the profile path
  // becomes the file's with ".qcp" for ".chm". False, with nothing changed and no
  // message, when the file cannot be read.
  bool ImportOldProfile(const std::string& path);
  void ImportOldProfileText(std::span<const std::uint8_t> bytes, const std::string& path);
  // An old ".rsk" data file replaces the records, demand histories, waveforms and the
  // header values it holds, then the vibration values are recomputed; `graph` receives
  // what the file says about its graph. False, with nothing changed and no message,
  // when the file cannot be read (or memory for it runs out).
  bool ImportOldData(const std::string& path, OldDataGraphValues* graph = nullptr);
  bool ImportOldDataText(std::span<const std::uint8_t> bytes, OldDataGraphValues* graph = nullptr);

  // Shows a message box through the context's prompt.
  platform::Answer Say(std::string text, std::string caption, bool topmost = true,
                       platform::Icon icon = platform::Icon::None) const;

  // --- capacities (the file reader compares against them) ---
  const int maxPoints = kMaxPoints;
  const int tempChannelCount = kTempChannels;
  const int humidityChannelCount = kHumidityChannels;
  const int vibChannelCount = kVibChannels;
  const int auxChannelCount = kAuxChannels;

  // --- controller capabilities copied by ResetToDefaults ---
  int tempChannels = 2;
  int hasHumidity = 1;
  int hasVibration = 0;
  int eventCount = 8;
  int currentPoint = 0;                 // selected row of the editor

  // --- demand curve ---
  DemandCurve demand;

  // --- recorded data (filled by the run engine) ---
  int recordCount = 0;
  int recordCapacity = kInitialRecordCapacity;
  SampleArray recordTime;
  SampleArray recordVibController;
  std::array<SampleArray, kTempChannels> recordTemp;
  std::array<SampleArray, kHumidityChannels> recordHumidity;
  std::array<SampleArray, kVibChannels> recordVibRms;
  std::array<SampleArray, kVibChannels> recordFatigueRate;
  // Last acquisition block and spectrum per vibration channel.
  std::array<FixedHeapArray<float, kMaxBlockLength>, kVibChannels> vibBlock;
  std::array<FixedHeapArray<float, kMaxSpectrumLength>, kVibChannels> spectrum;
  int spectrumLength = 2048;
  // Small auxiliary table carried unchanged: auxTableSize = M (-1 none), M + 1 rows.
  int auxTableSize = -1;
  std::array<float, kAuxTableMax + 1> auxTableColumn1{};
  std::array<float, kAuxTableMax + 1> auxTableColumn2{};

  // --- run fields ---
  float elapsedMinutes = 0.0f;
  std::int64_t runStartTime = 0;        // seconds since 1970 UTC
  double totalMinutes = 0.0;
  int currentSample = 0;
  int currentSegment = 0;
  float previousElapsed = 0.0f;
  int appliedPidSet = -1;
  int vibTestMarker = -1;
  float limitedTempSP = kOffMarker;
  std::int64_t limitedTempTime = 0;
  int fileCounter = 1;
  std::string lastAutomaticDataFile;   // this run's last automatic save, which it may rewrite
  int stopCode = 0;
  std::string stopText;
  std::string lastTickText;
  int documentMode = 2;                 // 0 live test, 1 profile being defined, 2 other
  int runReserved = 0;                  // the reserved word stored beside the elapsed time
  // The measurement device's latest digital-input word, which remote control obeys;
  // -1: no reading.
  int inputWord = -1;

 private:
  CChamberDoc(const CChamberDoc&) = default;   // only through Snapshot
  RecordClearing ResetRecordedData();
  void ReadChannelDefaults(const platform::IniFile& ini);
  bool ReadChamberFile(ChamberFileSource& source);

  ChamberDocContext context_;
  LoadSummary lastLoad_;
};

// Creates a document; when its arrays cannot be allocated shows "Memory allocation
// error in ChamberDoc" and returns null (the program then ends).
std::unique_ptr<CChamberDoc> CreateChamberDoc(ChamberDocContext context);

}  // namespace kelvora::chamber
