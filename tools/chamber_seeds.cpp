// Writes small valid chamber files as the seed corpus of the chamber-file fuzz target:
//   chamber_seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "chamber/ChamberDoc.h"
#include "platform/AtomicFile.h"

using namespace kelvora;

namespace {

std::unique_ptr<chamber::CChamberDoc> NewDoc() {
  chamber::ChamberDocContext context;
  context.folders.data = "/nonexistent-kelvora-seeds/";
  return chamber::CreateChamberDoc(context);
}

bool Write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  if (!platform::WriteFileAtomically(file, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

// Keeps data files small: few records, a short demand curve, one short vibration block.
void MakeSmall(chamber::CChamberDoc& doc) {
  doc.vibInUse.fill(0);
  doc.vibInUse[0] = 1;
  doc.blockLength = 16;
  doc.recordCapacity = 8;
  doc.SetDemandCount(12);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chamber_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  auto doc = NewDoc();
  if (!doc || !Write(dir / "default.qcp", doc->BuildProfileFile())) return 1;

  // Loops, vibration markers, off values, texts.
  doc->pointCount = 7;
  for (int k = 0; k < 7; ++k) {
    doc->time[k] = 2.0f * k;
    doc->temperature[k] = k == 3 ? chamber::kOffMarker : 10.0f * k;
    doc->humidity[k] = 30.0f + k;
    doc->vibration[k] = 0.5f * k;
    doc->pidSet[k] = k % 5;
    doc->events[k] = 1 << k;
  }
  doc->kind[2] = chamber::kStartVib;
  chamber::SetFixedText(doc->vibTestName[2], "/tests/random.qsp");
  doc->kind[4] = chamber::kLoop;
  doc->loopFrom[4] = 1;
  doc->loopCount[4] = 3;
  doc->kind[5] = chamber::kStopVib;
  doc->repeatCount = 2;
  doc->profileText1 = "seed \xB0" "C";
  doc->BuildDemandCurve();
  if (!Write(dir / "loops.qcp", doc->BuildProfileFile())) return 1;

  MakeSmall(*doc);
  doc->recordCount = 3;
  for (int i = 0; i < 3; ++i) {
    doc->recordTime[i] = 0.5f * i;
    doc->recordTemp[0][i] = 20.0f + i;
    doc->recordVibRms[0][i] = 0.1f * i;
  }
  doc->auxTableSize = 1;
  doc->stopText = "End of Timed Test";
  doc->elapsedMinutes = 1.0f;
  if (!Write(dir / "small.qcd", doc->BuildDataFile())) return 1;

  // An older file: version 0x0200 with the sections of today (so some fail their checks).
  std::vector<std::uint8_t> old = doc->BuildProfileFile();
  old[8] = 0x00;
  old[9] = 0x02;
  if (!Write(dir / "old-version.qcp", old)) return 1;
  std::printf("seeds written to %s\n", dir.c_str());
  return 0;
}
