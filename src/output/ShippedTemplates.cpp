#include "output/ShippedTemplates.h"

#include <filesystem>
#include <string>

#include "output/CreateReport.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace kelvora::output {

// The page, fonts, colours, and the header and footer both templates share.
constexpr std::string_view kReportHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red31\\green73\\blue125;\\red128\\green128\\blue128;}\r\n"
    "\\paperw12240\\paperh15840\\margl1080\\margr1080\\margt1080\\margb1080\r\n"
    "{\\header\\pard\\qr\\f0\\fs16\\cf3 [PARAM:File]\\par}\r\n"
    "{\\footer\\pard\\qc\\f0\\fs16\\cf3 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\r\n";

// Written by hand: a header with the file, tabbed key/value lines, the profile
// listing in a fixed-pitch block, and the graphs centred at 170 mm by 95 mm.
std::string_view ProfileReportTemplate() {
  static const std::string kText = std::string(kReportHead) +
    "\\pard\\sa120\\f0\\fs36\\b\\cf2 Test Specification\\b0\\cf1\\par\r\n"
    "\\pard\\sa60\\fs20\\tx2600\r\n"
    "\\b Test profile\\b0\\tab [PARAM:Test]\\par\r\n"
    "\\b Prepared\\b0\\tab [PARAM:Time]\\par\r\n"
    "\\b Notes\\b0\\tab [PARAM:Note1]\\par\r\n"
    "\\tab [PARAM:Note2]\\par\r\n"
    "\\tab [PARAM:Note3]\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Profile\\b0\\cf1\\par\r\n"
    "\\pard\\sa40\\f1\\fs16\\tx1500\\tx2600\\tx3500\\tx4600\\tx5700\\tx6800\\tx7900\\tx9000\\tx10000\r\n"
    "\\b Step  Time\\tab Temp.\\tab Vib.\\tab Humidity\\tab    Kind\\tab Temp.\\tab Vib.\\tab Humidity\\tab End\\tab Events\\b0\\par\r\n"
    "[PARAM:Segments]\r\n"
    "\\pard\\sa60\\f0\\fs20\\tx2600\r\n"
    "Sequence repeated [PARAM:Repeat] time(s).\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Data recording\\b0\\cf1\\par\r\n"
    "\\pard\\sa60\\fs20\\tx2600\r\n"
    "\\b Data folder\\b0\\tab [PARAM:DataDir]\\par\r\n"
    "\\b Data saved\\b0\\tab [PARAM:DataSave]\\par\r\n"
    "\\b Sample rate\\b0\\tab [PARAM:Sample] Hz\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Units\\b0\\cf1\\par\r\n"
    "\\pard\\sa60\\fs20\\tx2600\\tx5200\\tx7800\r\n"
    "\\b Temperature\\b0\\tab [PARAM:unitTemperature]\\tab\\b Humidity\\b0\\tab [PARAM:unitHumidity]\\par\r\n"
    "\\b Acceleration\\b0\\tab [PARAM:unitAcceleration]\\tab\\b Velocity\\b0\\tab [PARAM:unitVelocity]\\par\r\n"
    "\\b Displacement\\b0\\tab [PARAM:unitDisplacement]\\tab\\b Spectral density\\b0\\tab [PARAM:unitDensity]\\par\r\n"
    "\\pard\\sb480\\sa60\\fs20\\tx4800\r\n"
    "Approved: ____________________________\\tab Date: ______________\\par\r\n"
    "}\r\n";
  return kText;
}

std::string_view TestReportTemplate() {
  static const std::string kText = std::string(kReportHead) +
    "\\pard\\sa120\\f0\\fs36\\b\\cf2 Test Report\\b0\\cf1\\par\r\n"
    "\\pard\\sa60\\fs20\\tx2600\\tx5600\\tx7600\r\n"
    "\\b Test profile\\b0\\tab [PARAM:Test]\\par\r\n"
    "\\b Data file\\b0\\tab [PARAM:File]\\par\r\n"
    "\\b Test started\\b0\\tab [PARAM:Start]\\tab\\b Last reading\\b0\\tab [PARAM:Time]\\par\r\n"
    "\\b Elapsed\\b0\\tab [PARAM:Elapsed]\\tab\\b Remaining\\b0\\tab [PARAM:Remaining]\\par\r\n"
    "\\b Stop reason\\b0\\tab [PARAM:Stop]\\par\r\n"
    "\\b Notes\\b0\\tab [PARAM:Note1]\\par\r\n"
    "\\tab [PARAM:Note2]\\par\r\n"
    "\\tab [PARAM:Note3]\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Last readings\\b0\\cf1\\par\r\n"
    "\\pard\\sa40\\fs20\\tx2600\\tx4200\\tx6800\r\n"
    "\\b Channel\\b0\\tab\\b Reading\\b0\\tab\\b Channel\\b0\\tab\\b Reading\\b0\\par\r\n"
    "[PARAM:Lb1Temp]\\tab [PARAM:ch1Temp]\\tab [PARAM:Lb2Temp]\\tab [PARAM:ch2Temp]\\par\r\n"
    "[PARAM:Lb1Humidity]\\tab [PARAM:ch1Humidity]\\tab [PARAM:Lb1Vib]\\tab [PARAM:ch1Vib]\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Temperature\\b0\\cf1\\par\r\n"
    "\\pard\\qc [GRAPH:temperature,d,ch1,ch2,w170,h95]\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Humidity\\b0\\cf1\\par\r\n"
    "\\pard\\qc [GRAPH:humidity,d,ch1,w170,h95]\\par\r\n"
    "\\pard\\keepn\\sb240\\sa120\\fs26\\b\\cf2 Vibration\\b0\\cf1\\par\r\n"
    "\\pard\\qc [GRAPH:vibration,d,p,ch1,w170,h95]\\par\r\n"
    "\\pard\\sb480\\sa60\\fs20\\tx4800\r\n"
    "Tested by: ____________________________\\tab Date: ______________\\par\r\n"
    "Checked by: ___________________________\\tab Date: ______________\\par\r\n"
    "}\r\n";
  return kText;
}

bool InstallReportTemplates(const std::string& dataFolder) {
  const std::filesystem::path folder = ChamberTemplateFolder(dataFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  const std::pair<const char*, std::string_view> templates[] = {
      {"Test Specification.rtf", ProfileReportTemplate()},
      {"Test Report.rtf", TestReportTemplate()},
  };
  for (const auto& [name, text] : templates) {
    const std::filesystem::path file = folder / name;
    if (std::filesystem::exists(file, ec)) continue;
    std::string why;
    if (!platform::WriteFileAtomically(file, text, &why)) {
      platform::LogError("report template " + file.string() + ": " + why);
      ok = false;
    }
  }
  return ok;
}

}  // namespace kelvora::output
