// Reading a chamber file into the document and opening one from disk.
#include "chamber/ChamberDoc.h"
#include "chamber/ChamberFileReader.h"
#include "chamber/ChamberFileSource.h"
#include "chamber/VibrationRecompute.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <algorithm>

namespace kelvora::chamber {

bool CChamberDoc::ReadChamberFile(ChamberFileSource& source) {
  ChamberFileReader reader(*this, source);
  LoadSummary summary;
  const bool complete = reader.Read(summary);
  lastLoad_ = summary;
  SetComplete(complete);
  return complete;
}

bool CChamberDoc::Serialize(std::span<const std::uint8_t> bytes) {
  MemoryChamberSource source(bytes);
  return ReadChamberFile(source);
}

bool CChamberDoc::OpenFile(const std::string& path, bool rememberAsLastTest) {
  const auto source = FileChamberSource::Open(path);
  if (!source) return false;
  SetComplete(false);
  ReadChamberFile(*source);
  SetModified(false);
  // The demand arrays read from a data file are replaced by the curve of its profile.
  BuildDemandCurve();
  const bool dataFile = path.size() >= 4 && platform::EqualsNoCase(path.substr(path.size() - 3), "qcd");
  if (dataFile) {
    // A data file keeps only the waveform blocks; the spectrum and readings shown after
    // the load come from them, as when the test ran.
    const auto& blocks = lastLoad_.blockRead;
    if (lastLoad_.dataFile && std::any_of(blocks.begin(), blocks.end(), [](bool b) { return b; })) {
      RecomputeVibrationAfterLoad(*this);
    }
    profilePath = path.substr(0, path.size() - 4) + "-Profile.qcp";
  } else if (IsComplete()) {
    if (!platform::EqualsNoCase(path, context_.folders.data + "New Test Settings." + "qcp")) {
      profilePath = path;
      if (rememberAsLastTest) {
        config::ChamberIni(context_.folders).WriteString("System Startup", "Last Chamber Test", path);
      }
    } else {
      profilePath.clear();
    }
  }
  return IsComplete();
}

}  // namespace kelvora::chamber
