// kelvora-cli run against each line-oriented controller and the Tira, each played by its
// peer on a pseudo-terminal: the short test reads the peer's values and writes the
// profile's set point to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "chamber/ChamberDoc.h"
#include "controllers/modbus/ModbusFrame.h"
#include "platform/IniFile.h"
#include "support/CliProcess.h"
#include "support/Pty.h"
#include "support/ScriptedPeer.h"
#include "support/TempFolder.h"
#include "support/WatlowPeer.h"

namespace kelvora::cli {
namespace {

using test::Responder;

// Controllers that answer every command sensibly and remember the set points written.
class AsciiController {
 public:
  virtual ~AsciiController() = default;
  virtual std::optional<std::string> Answer(const std::string& command) = 0;
  // Answer runs under mutex_, so held_ is only ever changed by one reply at a time. The lambda
  // captures this, so the controller must outlive whatever calls the responder; in the test it is
  // declared before the peer, so it is destroyed after it.
  Responder AsResponder() {
    return [this](const std::string& command) {
      std::lock_guard lock(mutex_);
      return Answer(command);
    };
  }

 protected:
  std::mutex mutex_;
  // Keyed by the part of a write command that names the set point. The matching read command looks
  // up the stored text and answers with it.
  std::map<std::string, std::string> held_;
};

class SunController final : public AsciiController {
  std::optional<std::string> Answer(const std::string& c) override {
    if (c == "ca?") return "24.0\r\n2.5+1\r\n45.0\r\n1.0\r\n";
    if (c == "PIDA?") return "2\r\n";
    // A five-character query ending in '?' reads back the text stored under its first four
    // characters, or "NONE". For example, after SET1=20.00 stores "20.00" under "SET1", the query
    // SET1? answers "20.00\r\n".
    if (c.size() == 5 && c[4] == '?') return (held_.count(c.substr(0, 4)) ? held_[c.substr(0, 4)] : "NONE") + "\r\n";
    if (c.rfind("SET", 0) == 0) held_[c.substr(0, 4)] = c.substr(5);
    return "OK\r\n";
  }
};

class JcController final : public AsciiController {
  int unit_ = 1;
  std::optional<std::string> Answer(const std::string& c) override {
    if (c.rfind("# ", 0) == 0) {
      // "# n" selects unit n and gets no reply. The reads and writes that follow are keyed under
      // that unit.
      unit_ = c[2] - '0';
      return std::nullopt;
    }
    // The key joins the unit and the rest of the command. With unit 1, "sp1" becomes key "11", the
    // same key under which "MS1  20.0" stored " 20.0".
    const std::string key = std::to_string(unit_) + c.substr(2);
    // Unit 1 reads 25.0, the value the test looks for, and every other unit reads 45.0.
    if (c.rfind("pr", 0) == 0) return unit_ == 1 ? "25.0\r\n" : "45.0\r\n";
    if (c.rfind("pw", 0) == 0) return "10.0\r\n";
    if (c.rfind("sp", 0) == 0) return (held_.count(key) ? held_[key] : "----") + "\r\n";
    if (c == "aev") return "00000000\r\n";
    if (c.rfind("MS", 0) == 0) held_[std::to_string(unit_) + c.substr(2, 1)] = c.substr(4);
    if (c.rfind("CM", 0) == 0) held_.erase(std::to_string(unit_) + c.substr(2, 1));
    return "OK\r\n";
  }
};

class NavigatorController final : public AsciiController {
  int events_ = 0;
  std::optional<std::string> Answer(const std::string& c) override {
    // Readings come in tenths with a sign: PV02 reads +0450 and any other PV0 command reads +0250.
    if (c.rfind("PV0", 0) == 0) return c == "PV02" ? "+0450\r" : "+0250\r";
    if (c.rfind("MANRSP", 0) == 0) return (held_.count(c) ? held_[c] : "+0000") + "\r";
    if (c == "MANREVAR") return std::to_string(events_) + "\r";
    if (c.rfind("MANWSP", 0) == 0) {
      // The number after the eighth character is taken in tenths. "MANWSP3W 200" gives 200, stored
      // as "+0200" under "MANRSP3R", which is exactly the command that reads it back.
      const int tenths = std::stoi(c.substr(8));
      char text[16];
      std::snprintf(text, sizeof text, "%c%04d", tenths < 0 ? '-' : '+', tenths < 0 ? -tenths : tenths);
      held_["MANRSP" + c.substr(6, 1) + "R"] = text;
    }
    if (c.rfind("MANWEV", 0) == 0) {
      // The seventh character picks the bit, so MANWEV2 with a trailing '1' sets the value 2, and
      // any other last character clears it. MANREVAR reports the whole set of bits as a decimal
      // number.
      const int bit = 1 << (c[6] - '1');
      events_ = c.back() == '1' ? events_ | bit : events_ & ~bit;
    }
    return std::nullopt;  // writes have no answer
  }
};

class SystemsPlusController final : public AsciiController {
  std::optional<std::string> Answer(const std::string& c) override {
    // "read pv 3" answers 45.0 and every other channel answers 25.0.
    if (c.rfind("read pv ", 0) == 0) return c == "read pv 3" ? "45.0 ok\r" : "25.0 ok\r";
    if (c.rfind("read setpoint ", 0) == 0) return (held_.count(c.substr(14)) ? held_[c.substr(14)] : "0.0") + " ok\r";
    if (c == "read events") return "false false false false false false ok\r";
    // In "set setpoint 3 = 20.00", character 13 is the channel '3' and the value starts at
    // character 17. "read setpoint 3" takes its channel from character 14, so both commands meet
    // under the key "3".
    if (c.rfind("set setpoint ", 0) == 0) held_[c.substr(13, 1)] = c.substr(17);
    return "ok\r";
  }
};

class CliRunController : public ::testing::Test {
 protected:
  CliRunController() {
    std::filesystem::create_directories(data());
    // Only the folders are made here; chamber.ini is written by RunAgainst, once per run.
    std::filesystem::create_directories(root_.path() / "out");
  }
  std::filesystem::path data() const { return root_.path() / "data"; }

  // A flat profile: 20 degrees and 50 % for ten minutes.
  std::string MakeProfile() {
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    context.folders.program = data().string() + "/";
    chamber::CChamberDoc doc(context);
    doc.pointCount = 2;
    // Both points hold 20 degrees and 50 %, at times 0 and 10, so the set point the controller is
    // sent stays 20 throughout.
    for (int k = 0; k < 2; ++k) {
      doc.time[k] = static_cast<float>(10 * k);
      doc.temperature[k] = 20;
      doc.humidity[k] = 50;
      doc.vibration[k] = 1;
    }
    doc.dataFolder = (root_.path() / "out").string();
    const std::string path = (root_.path() / "flat.qcp").string();
    EXPECT_TRUE(doc.SaveProfileFile(path));
    return path;
  }

  // A few seconds of the test against the controller on `device`.
  test::CliOutcome RunAgainst(int controllerType, const std::string& device) {
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteInt("Communication", "Controller Type", controllerType);
    ini.WriteString("Communication", "Comm Device", device);
    // 0.05 minutes is three seconds of test time. The run has no --speed, so it advances at its
    // default pace against the live peer.
    return test::RunCli(test::BuiltCli(), data(), root_.path(),
                        {"run", MakeProfile(), "--until-minutes", "0.05"});
  }

  test::TempFolder root_;
};

struct AsciiCase {
  int type;
  std::string setPointCommand;  // what the profile's 20 degrees becomes on the line
  friend void PrintTo(const AsciiCase& c, std::ostream* os) { *os << "Controller Type " << c.type; }
};

class CliRunAscii : public CliRunController, public ::testing::WithParamInterface<AsciiCase> {};

TEST_P(CliRunAscii, ShortTestReadsValuesAndWritesTheSetPoint) {
  const AsciiCase& c = GetParam();
  std::unique_ptr<AsciiController> controller;
  // Any type other than 0, 1 and 5 gets the Navigator; among the listed cases that is type 9.
  switch (c.type) {
    case 0: controller = std::make_unique<JcController>(); break;
    case 1: controller = std::make_unique<SunController>(); break;
    case 5: controller = std::make_unique<SystemsPlusController>(); break;
    default: controller = std::make_unique<NavigatorController>(); break;
  }
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  // The peer answers on the master side of the pseudo-terminal, and the CLI opens the slave path
  // as its Comm Device.
  test::ScriptedPeer peer(pty.masterFd(), controller->AsResponder());
  const test::CliOutcome o = RunAgainst(c.type, pty.slavePath());
  EXPECT_EQ(o.status, 3) << o.out << o.err;  // ended by --until-minutes
  EXPECT_EQ(o.err, "Stop Button Pressed\n");
  // Every controller here reports 25.0 for the reading the run prints first.
  EXPECT_NE(o.out.find("PV T 25.0"), std::string::npos) << o.out;
  EXPECT_GE(peer.CountOf(c.setPointCommand), 1) << c.setPointCommand;
}

INSTANTIATE_TEST_SUITE_P(Controllers, CliRunAscii,
                         ::testing::Values(AsciiCase{1, "SET1=20.00\r"}, AsciiCase{0, "MS1  20.0\r"},
                                           AsciiCase{9, "MANWSP3W 200\r"},
                                           AsciiCase{5, "set setpoint 3 = 20.00\r"}),
                         [](const auto& info) { return std::to_string(info.param.type); });

TEST_F(CliRunController, ShortTestAgainstTira) {
  // Every Set and Get below passes 17 as its first argument, the same value the peer is built
  // with.
  test::WatlowPeer peer({17});
  ASSERT_TRUE(peer.ok()) << peer.error();
  std::uint16_t high = 0, low = 0;
  // 25.0 is split into two 16-bit words placed in registers 0 and 1, so the run should read back
  // 25.0.
  controllers::modbus::FloatToRegisters(25.0f, high, low);
  peer.Set(17, 0, static_cast<std::int16_t>(high));
  peer.Set(17, 1, static_cast<std::int16_t>(low));
  // Register 73 is given the same 0x300 bit pattern that is checked at register 500 below.
  peer.Set(17, 73, 0x300);
  const test::CliOutcome o = RunAgainst(10, peer.path());
  EXPECT_EQ(o.status, 3) << o.out << o.err;
  EXPECT_NE(o.out.find("PV T 25.0"), std::string::npos) << o.out;
  // The set point the run wrote is rebuilt from registers 504 and 505 and must equal the profile's
  // 20 degrees.
  const float written = controllers::modbus::FloatFromRegisters(static_cast<std::uint16_t>(peer.Get(17, 504)),
                                                                static_cast<std::uint16_t>(peer.Get(17, 505)));
  EXPECT_FLOAT_EQ(written, 20.0f);
  EXPECT_EQ(peer.Get(17, 500) & 0x300, 0x300);  // both loops wanted on
}

}  // namespace
}  // namespace kelvora::cli
