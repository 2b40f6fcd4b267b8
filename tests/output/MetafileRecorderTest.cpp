// The WMF and EMF recorders: the files' own bookkeeping (sizes, counts, object table) is
// checked by walking the records as a player does, and wmf2svg, which no one here wrote,
// must convert every WMF.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output/EmfRecorder.h"
#include "output/WmfRecorder.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::output {
namespace {

// Little-endian readers; the top byte is widened first so shifting it by 24 stays in unsigned
// range.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// A chart-like scene: frame, grid clipped to the plot, a long trace, rotated and plain text.
void DrawScene(MetafileRecorder& r, int pens) {
  r.SetBrush({false, {255, 255, 255}});
  r.SetPen({MetaPenStyle::Solid, 0, {0, 0, 0}});
  r.Rectangle({0, 0, 400, 300});
  r.SetClip(MetaRect{40, 20, 380, 260});
  // pens sets how many pen changes and vertical lines are drawn. The 20000-point trace below is
  // long enough that a WMF polyline must be split.
  for (int i = 0; i < pens; ++i) {
    r.SetPen({i % 2 ? MetaPenStyle::Dot : MetaPenStyle::Solid, i % 3,
              {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7}});
    const MetaPoint line[2] = {{40 + i % 340, 20}, {40 + i % 340, 260}};
    r.Polyline(line);
    // Clip changes in between, so objects are recycled while states are saved.
    if (i % 7 == 0) r.SetClip(i % 14 == 0 ? std::optional<MetaRect>() : MetaRect{40, 20, 380, 260});
  }
  std::vector<MetaPoint> trace;
  for (int x = 0; x < 20000; ++x) trace.push_back({40 + x % 340, 20 + (x * 7) % 240});
  r.SetPen({MetaPenStyle::Solid, 2, {200, 0, 0}});
  r.Polyline(trace);
  r.SetBrush({false, {0, 0, 255}});
  const MetaPoint triangle[3] = {{100, 100}, {140, 100}, {120, 60}};
  r.Polygon(triangle);
  r.SetClip(std::nullopt);
  r.SetTextColor({0, 0, 0});
  r.SetFont({18, 700, false, 0, "Arial"});
  r.Text({120, 16}, "Temperature vs. Time");
  r.SetFont({16, 400, false, 900, "Arial"});
  r.Text({14, 200}, "Temperature (\xC2\xB0" "C)");
  r.Ellipse({10, 10, 20, 20});
}

// What a player's object table and saved states go through; every misuse is a fault.
struct ObjectTableCheck {
  std::map<int, char> live;                 // slot -> kind ('p', 'b', 'f')
  std::map<char, int> selected;
  // A stack of selections, pushed by Save and popped by Restore.
  std::vector<std::map<char, int>> saved;
  std::vector<std::string> faults;
  // The highest slot ever used; the header's object count must equal it plus one.
  int highest = -1;

  void Create(int slot, char kind) {
    if (live.count(slot)) faults.push_back("created over a live object");
    live[slot] = kind;
    highest = std::max(highest, slot);
  }
  void Select(int slot) {
    if (!live.count(slot)) faults.push_back("selected a missing object");
    else selected[live[slot]] = slot;
  }
  // Deleting an object is a fault while it is selected or held by any saved state, since a later
  // restore would select it again.
  void Delete(int slot) {
    if (!live.count(slot)) faults.push_back("deleted a missing object");
    for (auto& [kind, s] : selected) {
      if (s == slot) faults.push_back("deleted a selected object");
    }
    for (auto& state : saved) {
      for (auto& [kind, s] : state) {
        if (s == slot) faults.push_back("deleted an object a saved state holds");
      }
    }
    live.erase(slot);
  }
  void Save() { saved.push_back(selected); }
  void Restore() {
    if (saved.empty()) {
      faults.push_back("restored with nothing saved");
      return;
    }
    selected = saved.back();
    saved.pop_back();
  }
};

// WMF create records carry no slot number, so the check places each new object in the lowest free
// slot, as a player does.
int LowestFree(const std::map<int, char>& live) {
  int slot = 0;
  while (live.count(slot)) ++slot;
  return slot;
}

TEST(WmfRecorder, FileBookkeepingAndObjectTableHold) {
  WmfRecorder recorder(400, 300);
  DrawScene(recorder, 300);
  const std::vector<std::uint8_t> wmf = recorder.Finish();

  ASSERT_GE(wmf.size(), 18u);
  EXPECT_NE(U32(wmf, 0), 0x9AC6CDD7u) << "no placeable header";
  // The header is 9 words (18 bytes), and the records start right after it. The size at offset 6
  // counts 16-bit words, hence the doubling.
  EXPECT_EQ(U16(wmf, 0), 1);
  EXPECT_EQ(U16(wmf, 2), 9);
  EXPECT_EQ(U16(wmf, 4), 0x0300);
  EXPECT_EQ(U32(wmf, 6) * 2, wmf.size());

  ObjectTableCheck table;
  std::uint32_t maxRecord = 0;
  std::size_t at = 18;
  std::vector<std::uint16_t> functions;
  bool sawEof = false;
  while (at < wmf.size()) {
    // Each record starts with its size in words and its function. A selected or deleted object's
    // slot is the first parameter, at offset 6.
    const std::uint32_t words = U32(wmf, at);
    const std::uint16_t function = U16(wmf, at + 4);
    ASSERT_GE(words, 3u);
    ASSERT_LE(at + words * 2, wmf.size());
    maxRecord = std::max(maxRecord, words);
    functions.push_back(function);
    switch (function) {
      case 0x02FA: table.Create(LowestFree(table.live), 'p'); break;
      case 0x02FC: table.Create(LowestFree(table.live), 'b'); break;
      case 0x02FB: table.Create(LowestFree(table.live), 'f'); break;
      case 0x012D: table.Select(U16(wmf, at + 6)); break;
      case 0x01F0: table.Delete(U16(wmf, at + 6)); break;
      case 0x001E: table.Save(); break;
      case 0x0127: table.Restore(); break;
      case 0x0000: sawEof = true; break;
    }
    at += words * 2;
    // The end record has function 0, and nothing may follow it, as the later check that at equals
    // the file size shows.
    if (function == 0) break;
  }
  EXPECT_TRUE(sawEof);
  EXPECT_EQ(at, wmf.size());
  // The header keeps the largest record's size in words and the number of object slots.
  EXPECT_EQ(U32(wmf, 12), maxRecord);
  EXPECT_EQ(U16(wmf, 10), table.highest + 1) << "object count in the header";
  // 300 pen changes and the repeated clip changes must not take 300 slots.
  EXPECT_LE(table.highest, 60) << "objects are recycled";
  EXPECT_TRUE(table.faults.empty()) << table.faults.front();
  EXPECT_TRUE(table.saved.empty()) << "every saved state is restored";
  // Anisotropic mapping with the picture's size as the window.
  ASSERT_GE(functions.size(), 3u);
  EXPECT_EQ(functions[0], 0x0103);
  EXPECT_EQ(U16(wmf, 18 + 6), 8);
}

TEST(WmfRecorder, TextIsWindows1252AndLongLinesAreSplit) {
  WmfRecorder recorder(100, 100);
  recorder.Text({1, 50}, "25 \xC2\xB0" "C");
  std::vector<MetaPoint> line(20000, MetaPoint{5, 5});
  recorder.Polyline(line);
  const std::vector<std::uint8_t> wmf = recorder.Finish();
  const std::string bytes(wmf.begin(), wmf.end());
  // The UTF-8 degree sign must become the one byte 0xB0.
  EXPECT_NE(bytes.find("25 \xB0" "C"), std::string::npos);
  int polylines = 0, points = 0;
  for (std::size_t at = 18; at < wmf.size(); at += U32(wmf, at) * 2) {
    if (U16(wmf, at + 4) == 0x0325) {
      ++polylines;
      points += U16(wmf, at + 6);
    }
  }
  // The 20000 points are split into three records. Each piece repeats the previous piece's last
  // point, so two joins add two points.
  EXPECT_EQ(polylines, 3);
  EXPECT_EQ(points, 20000 + 2) << "pieces share their end points";
}

TEST(WmfRecorder, Wmf2svgConvertsIt) {
  if (!test::ProgramInstalled("wmf2svg")) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
  test::TempFolder folder;
  WmfRecorder recorder(400, 300);
  DrawScene(recorder, 300);
  const std::vector<std::uint8_t> wmf = recorder.Finish();
  test::WriteBytes(folder / "scene.wmf", std::string(wmf.begin(), wmf.end()));
  const test::CliOutcome run = test::RunProgram(
      {"wmf2svg", "-o", (folder / "scene.svg").string(), (folder / "scene.wmf").string()}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string svg = test::ReadBytes(folder / "scene.svg");
  EXPECT_NE(svg.find("Temperature vs. Time"), std::string::npos);
  EXPECT_NE(svg.find("polyline"), std::string::npos);
  EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

TEST(EmfRecorder, FileBookkeepingAndObjectTableHold) {
  // The picture is 400 by 300 pixels at 96 dpi.
  EmfRecorder recorder(400, 300, 96.0);
  DrawScene(recorder, 300);
  const std::vector<std::uint8_t> emf = recorder.Finish();

  ASSERT_GE(emf.size(), 108u);
  // The header record is type 1. It also holds a signature at offset 40, the file size in bytes at
  // 48, the record count at 52 and the handle count at 56.
  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);
  EXPECT_EQ(U32(emf, 48), emf.size());
  // Frame in hundredths of a millimetre: 400 px at 96 dpi is 105.83 mm.
  EXPECT_EQ(static_cast<std::int32_t>(U32(emf, 32)), 10583 - 1);
  // 300 px gives 300 / 96 × 25.4 = 79.375 mm, or 7937.5 hundredths, rounded to 7938. Both bounds
  // are stored one less than the size.
  EXPECT_EQ(static_cast<std::int32_t>(U32(emf, 36)), 7938 - 1);

  ObjectTableCheck table;
  std::uint32_t records = 0;
  std::size_t at = 0;
  std::uint32_t last = 0;
  while (at < emf.size()) {
    const std::uint32_t type = U32(emf, at), size = U32(emf, at + 4);
    // Every record holds at least its type and size, is a multiple of 4 bytes and fits inside the
    // file.
    ASSERT_GE(size, 8u);
    ASSERT_EQ(size % 4, 0u);
    ASSERT_LE(at + size, emf.size());
    ++records;
    last = type;
    switch (type) {
      // The records that create, select or delete an object carry its handle at offset 8.
      case 38: table.Create(static_cast<int>(U32(emf, at + 8)), 'p'); break;
      case 39: table.Create(static_cast<int>(U32(emf, at + 8)), 'b'); break;
      case 82: table.Create(static_cast<int>(U32(emf, at + 8)), 'f'); break;
      case 37: table.Select(static_cast<int>(U32(emf, at + 8))); break;
      case 40: table.Delete(static_cast<int>(U32(emf, at + 8))); break;
      case 33: table.Save(); break;
      case 34: table.Restore(); break;
    }
    at += size;
  }
  EXPECT_EQ(last, 14u) << "ends with EMR_EOF";
  EXPECT_EQ(U32(emf, 52), records);
  EXPECT_EQ(U16(emf, 56), table.highest + 1);
  EXPECT_TRUE(table.live.count(0) == 0) << "handle 0 is the metafile's own";
  EXPECT_TRUE(table.faults.empty()) << table.faults.front();
  EXPECT_TRUE(table.saved.empty());
  // The text goes out as UTF-16 with the degree sign.
  const std::string bytes(emf.begin(), emf.end());
  // In UTF-16 little-endian, each of these characters is followed by a zero byte, so "(°C)" takes
  // 8 bytes.
  EXPECT_NE(bytes.find(std::string("(\0\xB0\0C\0)\0", 8)), std::string::npos);
}

}  // namespace
}  // namespace kelvora::output
