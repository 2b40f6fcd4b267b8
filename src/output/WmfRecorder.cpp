/*
 * Writes the drawing calls from MetafileRecorder as Windows metafile records into body_, then puts
 * the 18-byte header in front. Every record goes through BeginRecord and EndRecord. BeginRecord
 * leaves a 32-bit size placeholder and the function word. EndRecord pads the record to an even
 * length, patches in its size in 16-bit words, and tracks the largest record for the header.
 * EmitFinish appends the end record last.
 */
#include "output/WmfRecorder.h"

#include <algorithm>

#include "platform/Text.h"

namespace kelvora::output {
namespace {

// Record functions (the low byte numbers the function, the high byte its usual size).
enum : std::uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DELETEOBJECT = 0x01F0,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_TEXTOUT = 0x0521,
};

constexpr int kMapAnisotropic = 8;
constexpr int kTransparent = 1;
constexpr int kTextAlignBaseline = 24;   // TA_BASELINE | TA_LEFT | TA_NOUPDATECP
constexpr int kBrushSolid = 0;
constexpr int kBrushNull = 1;
constexpr std::size_t kFaceNameSize = 32;
constexpr std::size_t kHeaderBytes = 18;
// A polyline's point count is a 16-bit number; longer lines go out in pieces.
constexpr std::size_t kMaxPointsPerRecord = 8000;

std::uint32_t ColorRef(MetaColor c) {
  // COLORREF layout: red in the low byte, then green and blue, with the top byte zero; r 255, g
  // 128, b 0 gives 0x000080FF.
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16);
}

}  // namespace

WmfRecorder::WmfRecorder(int width, int height, double dotsPerInch)
    : MetafileRecorder(width, height, dotsPerInch) {}

void WmfRecorder::BeginRecord(std::uint16_t function) {
  recordStart_ = body_.size();
  body_.U32(0);
  body_.U16(function);
}

void WmfRecorder::EndRecord() {
  body_.PadTo(2);
  // The size counts the 6-byte head too: a record with one parameter is 4 + 2 + 2 = 8 bytes, so 4
  // words.
  const auto words = static_cast<std::uint32_t>((body_.size() - recordStart_) / 2);
  body_.PatchU32(recordStart_, words);
  // The header's largest-record field depends on this, so every record must end through here.
  maxRecordWords_ = std::max(maxRecordWords_, words);
}

void WmfRecorder::Record(std::uint16_t function, std::initializer_list<std::int32_t> words) {
  BeginRecord(function);
  // Each value keeps only its low 16 bits, so -1 becomes 0xFFFF.
  for (std::int32_t w : words) body_.U16(static_cast<std::uint16_t>(w));
  EndRecord();
}

void WmfRecorder::EmitStart() {
  Record(META_SETMAPMODE, {kMapAnisotropic});
  // Window records store y before x.
  Record(META_SETWINDOWORG, {0, 0});
  // Anisotropic mapping with this extent lets a player stretch width and height independently to
  // fit its frame.
  Record(META_SETWINDOWEXT, {height(), width()});
  Record(META_SETBKMODE, {kTransparent});
  Record(META_SETTEXTALIGN, {kTextAlignBaseline});
}

void WmfRecorder::EmitCreatePen(int, const MetaPen& pen) {
  BeginRecord(META_CREATEPENINDIRECT);
  body_.U16(static_cast<std::uint16_t>(pen.style));
  // The pen width is written as a point: x is the width, clamped to 0..32767, and the y that
  // follows is unused.
  body_.I16(static_cast<std::int16_t>(std::clamp(pen.width, 0, 32767)));
  body_.I16(0);
  body_.U32(ColorRef(pen.color));
  EndRecord();
}

void WmfRecorder::EmitCreateBrush(int, const MetaBrush& brush) {
  BeginRecord(META_CREATEBRUSHINDIRECT);
  body_.U16(brush.hollow ? kBrushNull : kBrushSolid);
  body_.U32(ColorRef(brush.color));
  // Hatch word, unused for solid and null brushes.
  body_.U16(0);
  EndRecord();
}

void WmfRecorder::EmitCreateFont(int, const MetaFont& font) {
  BeginRecord(META_CREATEFONTINDIRECT);
  // Clamped to 1..32767 before negating, so the stored height lies between -32767 and -1.
  body_.I16(static_cast<std::int16_t>(-std::clamp(font.height, 1, 32767)));   // negative: the em
  body_.I16(0);
  body_.I16(static_cast<std::int16_t>(font.escapement));
  // Escapement, then orientation, both set to the same angle.
  body_.I16(static_cast<std::int16_t>(font.escapement));
  body_.I16(static_cast<std::int16_t>(font.weight));
  body_.U8(font.italic ? 1 : 0);
  body_.U8(0);   // underline
  body_.U8(0);   // strike-out
  body_.U8(0);   // ANSI character set
  body_.U8(0);   // default output precision
  body_.U8(0);   // default clip precision
  body_.U8(0);   // default quality
  body_.U8(0);   // default pitch and family
  // At most 31 bytes of the Windows-1252 name, then zeros out to 32, so the face is always
  // terminated.
  std::string face = platform::Utf8ToCp1252(font.face).substr(0, kFaceNameSize - 1);
  face.resize(kFaceNameSize, '\0');
  body_.Text(face);
  EndRecord();
}

void WmfRecorder::EmitSelect(int slot) { Record(META_SELECTOBJECT, {slot}); }
void WmfRecorder::EmitDelete(int slot) { Record(META_DELETEOBJECT, {slot}); }

void WmfRecorder::EmitTextColor(MetaColor color) {
  const std::uint32_t ref = ColorRef(color);
  // The 32-bit COLORREF goes out as two words, low half first.
  Record(META_SETTEXTCOLOR, {static_cast<std::int32_t>(ref & 0xFFFF), static_cast<std::int32_t>(ref >> 16)});
}

void WmfRecorder::EmitFillRule(MetaFillRule rule) { Record(META_SETPOLYFILLMODE, {static_cast<int>(rule)}); }
void WmfRecorder::EmitSaveState() { Record(META_SAVEDC, {}); }
// -1 restores the most recently saved state.
void WmfRecorder::EmitRestoreState() { Record(META_RESTOREDC, {-1}); }

void WmfRecorder::EmitClip(const MetaRect& clip) {
  // Rectangle parameters are stored in reverse order, bottom first.
  Record(META_INTERSECTCLIPRECT, {clip.bottom, clip.right, clip.top, clip.left});
}

void WmfRecorder::PointsRecord(std::uint16_t function, std::span<const MetaPoint> points) {
  BeginRecord(function);
  // Both callers cap the points below 32768, so the count fits.
  body_.U16(static_cast<std::uint16_t>(points.size()));
  for (const MetaPoint& p : points) {
    body_.I16(static_cast<std::int16_t>(p.x));
    body_.I16(static_cast<std::int16_t>(p.y));
  }
  EndRecord();
}

void WmfRecorder::EmitPolyline(std::span<const MetaPoint> points) {
  // Pieces share their end points so the line stays unbroken.
  for (std::size_t start = 0; start + 1 < points.size(); start += kMaxPointsPerRecord - 1) {
    const std::size_t n = std::min(kMaxPointsPerRecord, points.size() - start);
    PointsRecord(META_POLYLINE, points.subspan(start, n));
  }
}

void WmfRecorder::EmitPolygon(std::span<const MetaPoint> points) {
  PointsRecord(META_POLYGON, points.first(std::min(points.size(), std::size_t{32767})));
}

void WmfRecorder::EmitRectangle(const MetaRect& box) {
  Record(META_RECTANGLE, {box.bottom, box.right, box.top, box.left});
}

void WmfRecorder::EmitEllipse(const MetaRect& box) {
  Record(META_ELLIPSE, {box.bottom, box.right, box.top, box.left});
}

void WmfRecorder::EmitText(MetaPoint origin, std::string_view utf8, std::span<const int>) {
  std::string text = platform::Utf8ToCp1252(utf8);
  // The byte count is a 16-bit field, so the text is cut at 32767 bytes.
  if (text.size() > 32767) text.resize(32767);
  BeginRecord(META_TEXTOUT);
  body_.U16(static_cast<std::uint16_t>(text.size()));
  body_.Text(text);
  // The string is padded to a whole word before the y and x that follow it.
  body_.PadTo(2);
  body_.I16(static_cast<std::int16_t>(origin.y));
  body_.I16(static_cast<std::int16_t>(origin.x));
  EndRecord();
}

std::vector<std::uint8_t> WmfRecorder::EmitFinish(int slotsUsed) {
  // The end record is part of body_, so the sizes below include it.
  Record(META_EOF, {});
  ByteWriter file;
  file.U16(1);                  // in memory, not on disk
  file.U16(kHeaderBytes / 2);   // header size in words
  file.U16(0x0300);             // version 3.0
  // Total file size in words, header included.
  file.U32(static_cast<std::uint32_t>((kHeaderBytes + body_.size()) / 2));
  // Number of object slots a player must reserve.
  file.U16(static_cast<std::uint16_t>(slotsUsed));
  file.U32(maxRecordWords_);
  // The header's unused parameter-count field.
  file.U16(0);
  file.Bytes(body_.bytes());
  return file.Take();
}

}  // namespace kelvora::output
