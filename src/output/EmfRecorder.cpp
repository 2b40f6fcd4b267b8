/*
 * Serialises drawing calls into an enhanced metafile. Each Emit method appends one record to body_
 * through BeginRecord and EndRecord, which patch in the record's size and count it. EmitFinish,
 * called last, adds the end-of-file record and then writes the header in front, because the header
 * needs the body's size, the record count and the number of handles used. Pens, brushes and fonts
 * are addressed by slot, mapped to handle numbers one higher. Text is converted to UTF-16 before
 * it is stored.
 */
#include "output/EmfRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace kelvora::output {
namespace {

// Record types.
enum : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_EXTTEXTOUTW = 84,
  EMR_EXTCREATEFONTINDIRECTW = 82,
};

constexpr std::uint32_t kSignature = 0x464D4520;   // " EMF"
constexpr std::uint32_t kVersion = 0x00010000;
constexpr std::size_t kHeaderBytes = 108;          // with both header extensions
constexpr int kTransparent = 1;
constexpr int kTextAlignBaseline = 24;
constexpr int kGraphicsModeCompatible = 1;
constexpr std::size_t kFaceNameChars = 32;

// Red goes in the low byte, green next and blue third: r=255, g=128, b=0 gives 0x000080FF.
std::uint32_t ColorRef(MetaColor c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16);
}

// Handles count from 1: index 0 of the player's table is the metafile itself.
std::uint32_t Handle(int slot) { return static_cast<std::uint32_t>(slot + 1); }

std::u16string Utf16(std::string_view utf8) {
  // Text that is not valid UTF-8 is first passed through Cp1252ToUtf8 before the decoding below.
  const std::string checked =
      platform::IsValidUtf8(utf8) ? std::string(utf8) : platform::Cp1252ToUtf8(utf8);
  std::u16string out;
  for (std::size_t i = 0; i < checked.size();) {
    const auto c = static_cast<unsigned char>(checked[i]);
    char32_t cp = c;
    int extra = 0;
    // The lead byte gives the sequence length and its payload bits; each following byte adds six
    // more bits.
    if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    }
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < checked.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(checked[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Code points beyond 16 bits become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD83D then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

EmfRecorder::EmfRecorder(int width, int height, double dotsPerInch, std::string description)
    : MetafileRecorder(width, height, dotsPerInch), description_(std::move(description)) {}

void EmfRecorder::BeginRecord(std::uint32_t type) {
  // Records are built one at a time: recordStart_ holds only the open record, and the size field
  // stays zero until EndRecord patches it.
  recordStart_ = body_.size();
  body_.U32(type);
  body_.U32(0);
}

void EmfRecorder::EndRecord() {
  // Padding comes before the size is taken, so every record's size is a multiple of 4 and the next
  // record starts aligned.
  body_.PadTo(4);
  body_.PatchU32(recordStart_ + 4, static_cast<std::uint32_t>(body_.size() - recordStart_));
  ++records_;
}

void EmfRecorder::Record(std::uint32_t type, std::initializer_list<std::int32_t> values) {
  BeginRecord(type);
  for (std::int32_t v : values) body_.I32(v);
  EndRecord();
}

void EmfRecorder::Rect(const MetaRect& r) {
  body_.I32(r.left);
  body_.I32(r.top);
  body_.I32(r.right);
  body_.I32(r.bottom);
}

void EmfRecorder::Bounds(std::span<const MetaPoint> points) {
  // Starts from the first point, so the span must not be empty.
  MetaRect b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const MetaPoint& p : points) {
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
  }
  Rect(b);   // inclusive, as the format's bounds are
}

void EmfRecorder::EmitStart() {
  Record(EMR_SETBKMODE, {kTransparent});
  Record(EMR_SETTEXTALIGN, {kTextAlignBaseline});
}

void EmfRecorder::EmitCreatePen(int slot, const MetaPen& pen) {
  BeginRecord(EMR_CREATEPEN);
  body_.U32(Handle(slot));
  body_.U32(static_cast<std::uint32_t>(pen.style));
  // The pen width is the x of a point whose y is zero; a negative width is written as zero.
  body_.I32(std::max(pen.width, 0));
  body_.I32(0);
  body_.U32(ColorRef(pen.color));
  EndRecord();
}

void EmfRecorder::EmitCreateBrush(int slot, const MetaBrush& brush) {
  BeginRecord(EMR_CREATEBRUSHINDIRECT);
  body_.U32(Handle(slot));
  body_.U32(brush.hollow ? 1 : 0);   // BS_NULL or BS_SOLID
  body_.U32(ColorRef(brush.color));
  // Hatch, unused by solid and hollow brushes.
  body_.U32(0);
  EndRecord();
}

void EmfRecorder::EmitCreateFont(int slot, const MetaFont& font) {
  BeginRecord(EMR_EXTCREATEFONTINDIRECTW);
  body_.U32(Handle(slot));
  body_.I32(-std::max(font.height, 1));   // negative: the em
  body_.I32(0);
  // The same value fills both the escapement and the orientation fields.
  body_.I32(font.escapement);
  body_.I32(font.escapement);
  body_.I32(font.weight);
  body_.U8(font.italic ? 1 : 0);
  body_.U8(0);   // underline
  body_.U8(0);   // strike-out
  body_.U8(1);   // default character set
  body_.U8(0);
  body_.U8(0);
  body_.U8(0);
  body_.U8(0);
  // The face is cut to 31 UTF-16 units and padded with zeros to 32, so the fixed name field always
  // ends with a terminator.
  std::u16string face = Utf16(font.face).substr(0, kFaceNameChars - 1);
  face.resize(kFaceNameChars, u'\0');
  for (char16_t c : face) body_.U16(c);
  EndRecord();
}

void EmfRecorder::EmitSelect(int slot) { Record(EMR_SELECTOBJECT, {static_cast<std::int32_t>(Handle(slot))}); }
void EmfRecorder::EmitDelete(int slot) { Record(EMR_DELETEOBJECT, {static_cast<std::int32_t>(Handle(slot))}); }
void EmfRecorder::EmitTextColor(MetaColor color) {
  Record(EMR_SETTEXTCOLOR, {static_cast<std::int32_t>(ColorRef(color))});
}
void EmfRecorder::EmitFillRule(MetaFillRule rule) { Record(EMR_SETPOLYFILLMODE, {static_cast<int>(rule)}); }
void EmfRecorder::EmitSaveState() { Record(EMR_SAVEDC, {}); }
// -1 restores the state saved most recently, pairing with EmitSaveState.
void EmfRecorder::EmitRestoreState() { Record(EMR_RESTOREDC, {-1}); }

void EmfRecorder::EmitClip(const MetaRect& clip) {
  BeginRecord(EMR_INTERSECTCLIPRECT);
  Rect(clip);
  EndRecord();
}

void EmfRecorder::PointsRecord(std::uint32_t type, std::span<const MetaPoint> points) {
  BeginRecord(type);
  Bounds(points);
  body_.U32(static_cast<std::uint32_t>(points.size()));
  for (const MetaPoint& p : points) {
    // Coordinates are stored as 16-bit values, so points must lie within -32768..32767 to come out
    // as given.
    body_.I16(static_cast<std::int16_t>(p.x));
    body_.I16(static_cast<std::int16_t>(p.y));
  }
  EndRecord();
}

void EmfRecorder::EmitPolyline(std::span<const MetaPoint> points) { PointsRecord(EMR_POLYLINE16, points); }
void EmfRecorder::EmitPolygon(std::span<const MetaPoint> points) { PointsRecord(EMR_POLYGON16, points); }

void EmfRecorder::EmitRectangle(const MetaRect& box) {
  BeginRecord(EMR_RECTANGLE);
  Rect(box);
  EndRecord();
}

void EmfRecorder::EmitEllipse(const MetaRect& box) {
  BeginRecord(EMR_ELLIPSE);
  Rect(box);
  EndRecord();
}

void EmfRecorder::EmitText(MetaPoint origin, std::string_view utf8, std::span<const int> advances) {
  const std::u16string text = Utf16(utf8);
  const std::size_t n = text.size();
  // Where no advances were measured, an average width of half the font's height.
  std::vector<int> dx(n, 0);
  for (std::size_t i = 0; i < n; ++i) dx[i] = i < advances.size() ? advances[i] : 7;
  int total = 0;
  for (int d : dx) total += d;

  // The fields add up to 76 bytes: record header, bounds, graphics mode, two scales, reference
  // point, character count, string offset, options, rectangle and advances offset.
  constexpr std::size_t kFixed = 8 + 16 + 4 + 4 + 4 + 8 + 4 + 4 + 4 + 16 + 4;   // up to the string
  // Each UTF-16 unit takes two bytes, rounded up to 4 in total. Three characters take 8 bytes, so
  // their advances start at offset 84.
  const std::size_t stringBytes = (n * 2 + 3) / 4 * 4;
  BeginRecord(EMR_EXTTEXTOUTW);
  Rect({origin.x, origin.y - 64, origin.x + total, origin.y + 16});   // bounds, a generous guess
  body_.U32(kGraphicsModeCompatible);
  body_.F32(1.0f);
  body_.F32(1.0f);
  body_.I32(origin.x);
  body_.I32(origin.y);
  body_.U32(static_cast<std::uint32_t>(n));
  body_.U32(static_cast<std::uint32_t>(kFixed));                 // offset of the string
  body_.U32(0);                                                  // options
  Rect({0, 0, -1, -1});                                          // no clipping rectangle
  body_.U32(static_cast<std::uint32_t>(kFixed + stringBytes));   // offset of the advances
  for (char16_t c : text) body_.U16(c);
  // Aligns the advances array to 4 bytes, matching the offset computed above.
  body_.PadTo(4);
  for (int d : dx) body_.I32(d);
  EndRecord();
}

std::vector<std::uint8_t> EmfRecorder::EmitFinish(int slotsUsed) {
  // The end-of-file record is counted in records_ like the others and is 20 bytes long: the 8-byte
  // record header plus three words.
  BeginRecord(EMR_EOF);
  body_.U32(0);    // no palette entries
  body_.U32(16);   // where they would start
  body_.U32(20);   // this record's size, repeated at its end
  EndRecord();

  // The count written below includes the two terminating zeros. "Kelvora" gives 9 units, or 18
  // bytes, padded to 20, which makes a 128-byte header.
  const std::u16string description = Utf16(description_) + u'\0' + u'\0';
  const std::size_t descriptionBytes = (description.size() * 2 + 3) / 4 * 4;
  const std::size_t headerBytes = kHeaderBytes + descriptionBytes;
  // At 96 dots per inch a pixel is 26.458 hundredths of a millimetre, so a 640-pixel width gives a
  // frame from 0 to 16932.
  const double hundredthsPerPixel = 2540.0 / dotsPerInch();
  // The reference device: five inches square at the picture's resolution, a whole
  // number of millimetres, so players map pixels to millimetres without rounding.
  const int devicePixels = static_cast<int>(std::lround(dotsPerInch() * 5.0));
  const double deviceMillimetres = 127.0;

  ByteWriter file;
  file.U32(EMR_HEADER);
  file.U32(static_cast<std::uint32_t>(headerBytes));
  file.I32(0);
  file.I32(0);
  // Bounds are inclusive, hence width minus one.
  file.I32(width() - 1);
  file.I32(height() - 1);
  file.I32(0);
  file.I32(0);
  file.I32(static_cast<std::int32_t>(std::lround(width() * hundredthsPerPixel)) - 1);
  file.I32(static_cast<std::int32_t>(std::lround(height() * hundredthsPerPixel)) - 1);
  file.U32(kSignature);
  file.U32(kVersion);
  file.U32(static_cast<std::uint32_t>(headerBytes + body_.size()));
  // One more record and one more handle than counted: the header itself, and handle 0 for the
  // metafile.
  file.U32(records_ + 1);
  file.U16(static_cast<std::uint16_t>(slotsUsed + 1));
  file.U16(0);
  file.U32(static_cast<std::uint32_t>(description.size()));
  // Offset of the description, directly after the fixed header.
  file.U32(static_cast<std::uint32_t>(kHeaderBytes));
  file.U32(0);                                                           // palette entries
  file.I32(devicePixels);
  file.I32(devicePixels);
  // At 96 dots per inch the device is 480 pixels and 127 mm each way.
  file.I32(static_cast<std::int32_t>(std::lround(deviceMillimetres)));
  file.I32(static_cast<std::int32_t>(std::lround(deviceMillimetres)));
  file.U32(0);                                                           // no pixel format
  file.U32(0);
  file.U32(0);                                                           // not OpenGL
  // The same size in micrometres, for the header extension.
  file.I32(static_cast<std::int32_t>(std::lround(deviceMillimetres * 1000.0)));
  file.I32(static_cast<std::int32_t>(std::lround(deviceMillimetres * 1000.0)));
  for (char16_t c : description) file.U16(c);
  file.PadTo(4);
  file.Bytes(body_.bytes());
  return file.Take();
}

}  // namespace kelvora::output
