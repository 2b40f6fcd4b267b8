/*
 * Copies the report templates shipped with the program into a data folder's chamber template
 * folder, skipping each file already there. The one-argument overload uses "templates/Chamber"
 * under the shared data folder. The two-argument overload does the work, logging each failed copy
 * and continuing with the rest.
 */
#include "output/ShippedTemplates.h"

#include <system_error>

#include "output/CreateReport.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StandardFolders.h"

namespace kelvora::output {

bool InstallReportTemplates(const std::string& dataFolder) {
  return InstallReportTemplates(dataFolder, platform::SharedDataFolder() / "templates" / "Chamber");
}

bool InstallReportTemplates(const std::string& dataFolder, const std::filesystem::path& shippedFolder) {
  std::error_code ec;
  std::filesystem::directory_iterator shipped(shippedFolder, ec);
  if (ec) {
    platform::LogError("the shipped report templates are missing: " + shippedFolder.string() + ": " + ec.message());
    return false;
  }
  const std::filesystem::path folder = ChamberTemplateFolder(dataFolder);
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  for (const auto& entry : shipped) {
    // Subfolders, and entries whose type cannot be read, are skipped.
    if (!entry.is_regular_file(ec)) continue;
    const std::filesystem::path target = folder / entry.path().filename();
    // A template already in the folder, edited or not, is left as it is.
    if (std::filesystem::exists(target, ec)) continue;
    platform::FileBytes bytes;
    std::string why;
    // KeepExisting: a template the operator saved meanwhile is not written over either.
    const bool copied = platform::ReadWholeFile(entry.path(), bytes, &why) &&
                        platform::SaveFileAtomically(target, bytes.Span(), platform::SaveMode::KeepExisting, &why) !=
                            platform::SaveResult::Failed;
    // A failed copy makes the result false, but the remaining templates are still copied.
    if (!copied) {
      platform::LogError("report template " + target.string() + ": " + why);
      ok = false;
    }
  }
  return ok;
}

}  // namespace kelvora::output
