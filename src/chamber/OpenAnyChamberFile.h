#pragma once
// One entry for every kind of chamber file a front end is handed: profile and data
// files of the current format, and the older generation's ".chm" profiles and ".rsk"
// data files, told apart by the file name's ending.
#include <string>
#include <string_view>

namespace kelvora::chamber {

class CChamberDoc;

enum class ChamberFileKind {
  Profile,      // ".qcp", and any name not listed here (the current format's reader decides)
  Data,         // ".qcd"
  OldProfile,   // ".chm"
  OldData,      // ".rsk"
};

// By the ending, without regard to case.
ChamberFileKind ChamberFileKindOf(std::string_view path);
bool IsOldFormat(ChamberFileKind kind);

enum class OpenMode {
  // As the program opens a test: OpenFile's rules (the demand curve rebuilt from the
  // profile, the profile path set, "Last Chamber Test" remembered when asked).
  AsTest,
  // The file's content only: a data file keeps its stored demand curve and no setting
  // changes (inspecting and converting files).
  AsStored,
};

struct OpenResult {
  ChamberFileKind kind = ChamberFileKind::Profile;
  bool opened = false;     // the file could be read at all
  bool complete = false;   // the document's "complete" flag after the read or import
  bool dataFile = false;   // the document now holds recorded data (".qcd" or ".rsk")
  std::string error;       // why it could not be read, when not opened
};

// Reads `path` into `doc` by its kind: the chamber-file reader for the current format,
// ImportOldProfile for ".chm", ImportOldData for ".rsk" (both the same in either mode;
// they never touch the settings). Messages go through the document's prompt.
OpenResult OpenAnyChamberFile(CChamberDoc& doc, const std::string& path,
                              OpenMode mode = OpenMode::AsTest, bool rememberAsLastTest = true);

// The "Test Profiles" import command: a file whose name does not end in ".chm" gets
// "Unrecognized file type" (caption "Error") and changes nothing; a ".chm" file is
// imported. True when a profile was imported.
bool ImportOldProfileCommand(CChamberDoc& doc, const std::string& path);

}  // namespace kelvora::chamber
