/*
 * Reads the stored serial line from [Communication] and compares two set-ups field by field, to
 * tell whether the driver has to be made again.
 */
#include "controllers/CommunicationSettings.h"

namespace kelvora::controllers {
namespace {

// The line set-up knows even and odd; every other letter means no parity.
char ParityMeaning(char letter) {
  if (letter == 'E' || letter == 'e') return 'e';
  if (letter == 'O' || letter == 'o') return 'o';
  return 'n';
}

}  // namespace

platform::PortSettings StoredCommunication(const platform::IniFile& ini) {
  return platform::ReadPortSettings(ini, "Communication");
}

bool CommunicationSettingsChanged(const platform::PortSettings& before, const platform::PortSettings& after) {
  // Parity is compared by meaning, so two letters that both mean "no parity" do not count as a
  // change; a change in any other listed field does.
  return before.device != after.device || before.line.baudRate != after.line.baudRate ||
         before.line.byteSize != after.line.byteSize || before.line.stopBitsEncoding != after.line.stopBitsEncoding ||
         ParityMeaning(before.line.parity) != ParityMeaning(after.line.parity);
}

}  // namespace kelvora::controllers
