#pragma once
// What the report tags read: the chamber document and the few facts about it that live
// outside it (which file it shows, its title, the edition).
#include <string>

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::output {

struct ReportSource {
  const chamber::CChamberDoc* doc = nullptr;
  std::string title;          // the document's title: its file name
  std::string dataFilePath;   // the data file it shows; empty for a profile or a live test
  int vendor = 0;             // machine store "Vendor" (the edition)
};

// The source for a document opened from `path` (a ".qcd" makes it a data-file document;
// an empty path titles it after its profile).
ReportSource MakeReportSource(const chamber::CChamberDoc& doc, const std::string& path, int vendor);

}  // namespace kelvora::output
