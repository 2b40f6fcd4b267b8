/*
 * Picks a reader for a chamber file by its name ending, ignoring case, and reports the outcome in
 * an OpenResult. OpenAnyChamberFile first checks that the path is a regular file of sane size. Old
 * formats then go to the document's import methods, and current-format files go to OpenFile or
 * Serialize depending on the mode. The complete flag is read from the document afterwards.
 * ImportOldProfileCommand refuses any name not ending in ".chm".
 */
#include "chamber/OpenAnyChamberFile.h"

#include <cstdint>
#include <span>

#include "chamber/ChamberDoc.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace kelvora::chamber {

namespace {

bool EndsWithNoCase(std::string_view path, std::string_view ending) {
  // The size test comes first so the subtraction cannot wrap; a path shorter than the ending is
  // simply no match.
  return path.size() >= ending.size() &&
         platform::EqualsNoCase(path.substr(path.size() - ending.size()), ending);
}

}  // namespace

ChamberFileKind ChamberFileKindOf(std::string_view path) {
  if (EndsWithNoCase(path, ".qcd")) return ChamberFileKind::Data;
  if (EndsWithNoCase(path, ".chm")) return ChamberFileKind::OldProfile;
  if (EndsWithNoCase(path, ".rsk")) return ChamberFileKind::OldData;
  // Any other name, including one with no extension, goes to the current-format reader.
  return ChamberFileKind::Profile;
}

bool IsOldFormat(ChamberFileKind kind) {
  return kind == ChamberFileKind::OldProfile || kind == ChamberFileKind::OldData;
}

OpenResult OpenAnyChamberFile(CChamberDoc& doc, const std::string& path, OpenMode mode,
                              bool rememberAsLastTest) {
  OpenResult result;
  result.kind = ChamberFileKindOf(path);
  // Not a regular file of sane size (a folder, FIFO, device, link loop): nothing is read.
  if (!platform::CheckInputFile(path, &result.error)) return result;
  switch (result.kind) {
    case ChamberFileKind::OldProfile:
      result.opened = doc.ImportOldProfile(path);
      break;
    case ChamberFileKind::OldData:
      result.opened = doc.ImportOldData(path);
      result.dataFile = result.opened;
      break;
    case ChamberFileKind::Profile:
    case ChamberFileKind::Data: {
      std::string bytes;
      result.opened = platform::ReadWholeFile(path, bytes, &result.error);
      if (!result.opened) break;
      if (mode == OpenMode::AsTest) {
        // OpenFile reads the file again itself; the first read only tells an unreadable
        // file from one that read incomplete, which OpenFile's result does not.
        doc.OpenFile(path, rememberAsLastTest);
      } else {
        doc.Serialize(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      }
      // Taken from the document's own load result, so the stored content decides this flag, not
      // the file name.
      result.dataFile = doc.lastLoad().dataFile;
      break;
    }
  }
  // A failed import or read that left no message still gets a reason, so error is never empty when
  // opened is false.
  if (!result.opened && result.error.empty()) result.error = "it could not be read";
  result.complete = result.opened && doc.IsComplete();
  return result;
}

bool ImportOldProfileCommand(CChamberDoc& doc, const std::string& path) {
  if (ChamberFileKindOf(path) != ChamberFileKind::OldProfile) {
    doc.Say("Unrecognized file type", "Error", false, platform::Icon::Error);
    return false;
  }
  return doc.ImportOldProfile(path);
}

}  // namespace kelvora::chamber
