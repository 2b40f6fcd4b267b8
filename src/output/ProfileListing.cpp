/*
 * Writes a chamber profile as report rows. Each step's row starts with its number, its run-time
 * clock and its set points, and ends with a description of the segment that follows.
 * ListingContext is built once per listing and carries the document, the style's row strings and
 * the unit names. AppendProfileListing walks the points in order, adding each point's time to a
 * running total, so a row's clock is the cumulative run time. The vendor number picks shorter
 * forms: edition 3 describes segments by temperature only, and editions 3 and 4 shorten the row
 * starts after the first.
 */
#include "output/ProfileListing.h"

#include <algorithm>

#include "chamber/ChamberDoc.h"
#include "chamber/TimeText.h"
#include "platform/Text.h"

namespace kelvora::output {
namespace {

using config::Quantity;
using platform::FormatC;

struct ListingContext {
  const chamber::CChamberDoc& doc;
  RowStrings rows;
  std::string tUnit, aUnit, hUnit;
  std::string s;   // the cell separator as text, for the formats
};

double Value(float v) { return static_cast<double>(v); }

// The start of step k's row: its number, run time and the set points of point k - 1.
std::string StepStart(const ListingContext& c, int k, const std::string& clock, bool shortForm) {
  // Step k shows point k - 1, so step 1 shows the first point's set points.
  const auto p = static_cast<std::size_t>(k - 1);
  const std::string r(c.rows.rowStart);
  if (shortForm) {
    return FormatC("%s%3d %s%s%5.1f%s%s", r.c_str(), k, clock.c_str(), c.s.c_str(), Value(c.doc.temperature[p]),
                   c.tUnit.c_str(), c.s.c_str());
  }
  return FormatC("%s%3d %s%s%5.1f%s%s%4.1f%s%s%5.1f%s%s", r.c_str(), k, clock.c_str(), c.s.c_str(),
                 Value(c.doc.temperature[p]), c.tUnit.c_str(), c.s.c_str(), Value(c.doc.vibration[p]),
                 c.aUnit.c_str(), c.s.c_str(), Value(c.doc.humidity[p]), c.hUnit.c_str(), c.s.c_str());
}

// The kind, end values, end time and events of the segment ending at point p.
std::string SegmentDescription(const ListingContext& c, std::size_t p, const std::string& clock, int vendor) {
  const chamber::CChamberDoc& doc = c.doc;
  const int kind = doc.kind[p];
  // A kind outside the name table gets an empty name instead of being used as an index.
  const std::string kindName = kind >= 0 && kind < chamber::kSegmentKindCount ? chamber::kSegmentKindNames[kind] : "";
  switch (kind) {
    case chamber::kLoop:
      return FormatC("%s FROM STEP %u (%u TIMES)", kindName.c_str(), static_cast<unsigned>(doc.loopFrom[p]),
                     doc.loopCount[p]);
    case chamber::kStartVib: {
      std::string file = chamber::FixedText(doc.vibTestName[p]);
      std::replace(file.begin(), file.end(), '\\', '/');
      return FormatC("%s %s", kindName.c_str(), file.c_str());
    }
    case chamber::kStopVib: return kindName;
    default: break;
  }
  // Edition 3 describes a segment by its temperature and end time only, with no vibration,
  // humidity or event columns.
  if (vendor == 3) {
    return FormatC("%8s%s%5.1f%s%s%s ", kindName.c_str(), c.s.c_str(), Value(doc.temperature[p]), c.tUnit.c_str(),
                   c.s.c_str(), clock.c_str());
  }
  std::string text = FormatC("%8s%s%5.1f%s%s%4.1f%s%s%5.1f%s%s%s ", kindName.c_str(), c.s.c_str(),
                             Value(doc.temperature[p]), c.tUnit.c_str(), c.s.c_str(), Value(doc.vibration[p]),
                             c.aUnit.c_str(), c.s.c_str(), Value(doc.humidity[p]), c.hUnit.c_str(), c.s.c_str(),
                             clock.c_str());
  // The event mask has 32 bits, so at most 32 event columns are shown, and a negative count gives
  // none. A set bit shows the first three characters of its aux label, and a clear bit shows " -
  // ". For example, mask 5 with 3 events gives label 0, then " - ", then label 2.
  const int events = std::clamp(doc.eventCount, 0, 32);
  for (int j = 0; j < events; ++j) {
    const bool on = (static_cast<std::uint32_t>(doc.events[p]) >> j) & 1u;
    text += on ? chamber::FixedText(doc.auxLabels[static_cast<std::size_t>(j)]).substr(0, 3) : " - ";
  }
  return text;
}

}  // namespace

void AppendProfileListing(const ReportSource& source, ReportStyle style, std::string& out) {
  const chamber::CChamberDoc& doc = *source.doc;
  const config::UnitFactors& units = doc.context().units;
  const ListingContext c{doc, RowStringsOf(style), units.Name(Quantity::Temperature),
                         units.Name(Quantity::Acceleration), units.Name(Quantity::Humidity),
                         std::string(RowStringsOf(style).cellSeparator)};
  // At least one point is listed even when pointCount is 0 or negative, and never more than
  // kMaxPoints.
  const int count = std::clamp(doc.pointCount, 1, chamber::kMaxPoints);
  // The clock is cumulative. With times 0, 30 and 60, step 1 starts at 0, the segment ending at
  // point 1 ends at 30 (where step 2 starts), and the last segment ends at 90.
  double total = doc.time[0];
  out += StepStart(c, 1, chamber::RunClockText(total), source.vendor == 3);
  // Each pass ends the open row with the segment ending at point k - 1 and, unless that was the
  // last point, starts row k.
  for (int k = 2; k <= count; ++k) {
    const auto p = static_cast<std::size_t>(k - 1);
    total += doc.time[p];
    const std::string clock = chamber::RunClockText(total);
    out += SegmentDescription(c, p, clock, source.vendor);
    out += c.rows.rowEnd;
    if (k == count) break;
    // When the next segment is a loop, the row holds only the step number, with no clock or set
    // points.
    if (doc.kind[p + 1] == chamber::kLoop) {
      out += FormatC("%3d ", k);
    } else {
      // Row k starts with the set points of point k - 1, which are the end values just described.
      out += StepStart(c, k, clock, source.vendor == 3 || source.vendor == 4);
    }
  }
  // A profile of one point has no segment to end its only row.
  if (count == 1) out += c.rows.rowEnd;
}

}  // namespace kelvora::output
