/*
 * Formats the "stat" reply from the document's last readings and run times, with set-points read
 * from the controller's atomic values.
 */
#include "automation/RemoteStatusReport.h"

#include <ctime>

#include "chamber/ChamberDoc.h"
#include "controllers/SerialController.h"
#include "platform/Text.h"

namespace kelvora::automation {

std::string HoursMinutesSeconds(double minutes) {
  // The negated test also turns NaN into 0. 125.5 minutes gives 125 whole minutes and 7530
  // seconds, so "2:05:30"; hours are not padded.
  if (!(minutes > 0.0)) minutes = 0.0;
  const long wholeMinutes = static_cast<long>(minutes);
  const long wholeSeconds = static_cast<long>(minutes * 60.0);
  return platform::FormatC("%ld:%02ld:%02ld", wholeMinutes / 60, wholeMinutes % 60, wholeSeconds % 60);
}

std::string RemoteStatusReport(const chamber::CChamberDoc& doc, const controllers::CSerialController* driver) {
  std::string r = doc.stopText;
  if (!driver) return r;
  using platform::FormatC;
  r += FormatC("\r\nData directory\t%s", doc.dataFolder.c_str());
  const std::time_t start = static_cast<std::time_t>(doc.runStartTime);
  std::tm local{};
  char startText[16] = "";
  // If the start time cannot be converted, the line shows an empty time.
  if (localtime_r(&start, &local)) std::strftime(startText, sizeof startText, "%H:%M:%S", &local);
  r += FormatC("\r\nStart time\t%s", startText);
  r += "\r\nElapsed Time\t" + HoursMinutesSeconds(doc.elapsedMinutes);
  // A run past its total gives a negative remaining time, shown as 0:00:00.
  r += "\r\nRemaining Time\t" + HoursMinutesSeconds(doc.totalMinutes - doc.elapsedMinutes);
  r += FormatC("\r\nProfile Segment\t%d", doc.currentSegment);
  for (int n = 0; n < doc.vibChannelCount; ++n) {
    if (doc.vibInUse[n]) r += FormatC("\r\nVibration%d Process Variable \t%f", n + 1, doc.lastVibRms[n]);
  }
  r += FormatC("\r\nVibration Controller Process Variable\t%f", doc.lastVibController);
  r += FormatC("\r\nVibration SetPoint\t%f", driver->vibrationSP.load());
  r += FormatC("\r\nProduct Process Variable\t%f", doc.lastTemp[0]);
  r += FormatC("\r\nAir Process Variable\t%f", doc.lastTemp[1]);
  r += FormatC("\r\nTemperature Setpoint\t%f", driver->tempSP[0].load());
  // Channels 0 and 1 are reported above as product and air, so the others start at index 2 and are
  // named from 3, as "Temperature3".
  for (int n = 2; n < doc.tempChannelCount; ++n) {
    if (doc.tempInUse[n]) r += FormatC("\r\nTemperature%d Process Variable \t%f", n + 1, doc.lastTemp[n]);
  }
  return r;
}

}  // namespace kelvora::automation
