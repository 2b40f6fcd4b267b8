/*
 * Builds a three-point chamber document in memory, fills its time, temperature, humidity and
 * vibration arrays, lets the caller adjust it, and saves it to the profile file, returning whether
 * the save worked.
 */
#include "support/RampProfile.h"

#include "chamber/ChamberDoc.h"

namespace kelvora::test {

bool WriteRampProfile(const std::string& file, const std::string& program, const std::string& dataFolder,
                      void (*adjust)(chamber::CChamberDoc&)) {
  chamber::ChamberDocContext context;
  context.folders.data = program;
  context.folders.program = program;
  chamber::CChamberDoc doc(context);
  doc.pointCount = 3;
  const float times[] = {0, 10, 10}, temps[] = {20, 40, 40};
  for (int k = 0; k < 3; ++k) {
    doc.time[k] = times[k];
    doc.temperature[k] = temps[k];
    doc.humidity[k] = 50;
    doc.vibration[k] = 1;
  }
  doc.dataFolder = dataFolder;
  doc.saveAfterTest = 1;
  if (adjust) adjust(doc);
  return doc.SaveProfileFile(file);
}

}  // namespace kelvora::test
