#pragma once
// The reply to the remote "stat" command: the stop text and, with a controller, the
// state of the run, one "\r\n"-led line a value.
#include <string>

namespace kelvora::chamber { class CChamberDoc; }
namespace kelvora::controllers { class CSerialController; }

namespace kelvora::automation {

// "H:MM:SS" of a time held in minutes; a negative time counts as 0.
std::string HoursMinutesSeconds(double minutes);

std::string RemoteStatusReport(const chamber::CChamberDoc& doc, const controllers::CSerialController* driver);

}  // namespace kelvora::automation
