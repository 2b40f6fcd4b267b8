/*
 * Holds the steps around a live test that need no window. Each one asks the run engine whether a
 * test is running before it acts, and reports to the operator through the prompt it is given.
 */
#include "chamber/LiveTest.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "platform/Text.h"

namespace kelvora::chamber {

bool OfferToCreateDataFolder(const std::string& folder, platform::Prompt& prompt) {
  std::error_code ec;
  // When is_directory fails, it reports false, so the folder is treated as missing and the
  // operator is asked.
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
  // A path long enough to fill the buffer is cut short in the message by snprintf.
  char text[1100];
  std::snprintf(text, sizeof text, "Data output directory (%s) does not exist!\nShould I create it?",
                folder.c_str());
  if (prompt.Show(text, "Notice", platform::Buttons::YesNo) != platform::Answer::Yes) return false;
  std::filesystem::create_directories(folder, ec);
  // Success needs both no error and a folder that now exists; if either fails, the warning is
  // shown and false is returned.
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    std::snprintf(text, sizeof text, "Unable to create the directory '%s'", folder.c_str());
    prompt.Show(text, "Error", platform::Buttons::Ok, platform::Icon::Warning);
    return false;
  }
  return true;
}

bool MayCloseApplication(const RunEngine& engine, platform::Prompt& prompt) {
  if (!engine.IsRunning()) return true;
  prompt.Notice("Cannot close application while a test is running\nStop the test first, then exit the program.");
  return false;
}

void StopForSuspend(RunEngine& engine) {
  // A test that already ended keeps the reason it ended with.
  if (!engine.IsRunning()) return;
  RecordStopCode(engine.doc(), stopcode::kRemoteFileStop);
  engine.RunCommand(RunCommandType::Stop);
}

}  // namespace kelvora::chamber
