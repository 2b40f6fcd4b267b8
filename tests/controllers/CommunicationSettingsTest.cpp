// Which edits of [Communication] need the controller's line opened again.
#include <gtest/gtest.h>

#include "controllers/CommunicationSettings.h"
#include "support/TempFolder.h"

namespace kelvora::controllers {
namespace {

// Each case restores the base file and changes one key. Port, device, baud rate, byte size, stop
// bits and parity even count as changes. Parity N or mark, device /dev/ttyS0, and keys such as
// Controller Type or UseDeviationCascade do not.
TEST(CommunicationSettings, EachLineSettingCountsAndEquivalentTextDoesNot) {
  test::TempFolder folder;
  const auto path = folder / "chamber.ini";
  const std::string base = "[Communication]\r\nController Type=2\r\nComm Port=1\r\nBaudRate=9600\r\n"
                           "ByteSize=8\r\nStopBits=1\r\nParity=n\r\n";
  test::WriteBytes(path, base);
  // Read once from the base file and compared against the stored settings after each single edit.
  const platform::PortSettings before = StoredCommunication(platform::IniFile(path));

  struct Case {
    const char* key;
    const char* value;
    bool changed;
  };
  for (const Case c : {Case{"Comm Port", "2", true}, Case{"Comm Device", "/dev/ttyUSB0", true},
                       Case{"BaudRate", "19200", true}, Case{"ByteSize", "7", true}, Case{"StopBits", "2", true},
                       Case{"Parity", "even", true}, Case{"Parity", "N", false}, Case{"Parity", "mark", false},
                       Case{"Comm Device", "/dev/ttyS0", false}, Case{"Controller Type", "7", false},
                       Case{"UseDeviationCascade", "0", false}}) {
    test::WriteBytes(path, base);
    ASSERT_TRUE(platform::IniFile(path).WriteString("Communication", c.key, c.value));
    EXPECT_EQ(CommunicationSettingsChanged(before, StoredCommunication(platform::IniFile(path))), c.changed)
        << c.key << "=" << c.value;
  }
}

}  // namespace
}  // namespace kelvora::controllers
