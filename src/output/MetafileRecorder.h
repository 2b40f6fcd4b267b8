#pragma once
// Records a drawing as a Windows metafile (WMF) or an enhanced metafile (EMF): the
// pictures other programs take from the graphs and the reports embed. Callers draw in
// pixels of the picture (y down); the recorder keeps pens, brushes and fonts as graphics
// objects, selects them only when they change and recycles them, so a long drawing stays
// small. The two formats differ only in how each record is encoded (WmfRecorder,
// EmfRecorder).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::output {

struct MetaColor {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const MetaColor&, const MetaColor&) = default;
};

// The pen styles both formats share, with their stored numbers.
enum class MetaPenStyle : std::uint16_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };

struct MetaPen {
  MetaPenStyle style = MetaPenStyle::Solid;
  int width = 0;   // pixels; 0 is the thinnest line the player can draw
  MetaColor color;
  friend bool operator==(const MetaPen&, const MetaPen&) = default;
};

struct MetaBrush {
  bool hollow = false;   // nothing filled
  MetaColor color{255, 255, 255};
  friend bool operator==(const MetaBrush&, const MetaBrush&) = default;
};

struct MetaFont {
  int height = 13;          // character height in pixels (the em, not the cell)
  int weight = 400;         // 400 normal, 700 bold
  bool italic = false;
  int escapement = 0;       // tenths of a degree, counter-clockwise from the x axis
  std::string face = "Arial";
  friend bool operator==(const MetaFont&, const MetaFont&) = default;
};

struct MetaPoint {
  int x = 0, y = 0;
};

// Right and bottom are outside the rectangle, as in both formats.
struct MetaRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const MetaRect&, const MetaRect&) = default;
};

enum class MetaFillRule { Alternate = 1, Winding = 2 };

class MetafileRecorder {
 public:
  virtual ~MetafileRecorder() = default;

  // Attributes: they take effect with the next primitive that uses them.
  void SetPen(const MetaPen& pen) { wanted_.pen = pen; }
  void SetBrush(const MetaBrush& brush) { wanted_.brush = brush; }
  void SetFont(const MetaFont& font) { wanted_.font = font; }
  void SetTextColor(MetaColor color) { wanted_.textColor = color; }
  void SetFillRule(MetaFillRule rule) { wanted_.fillRule = rule; }
  // Nothing outside `clip` is drawn; nullopt draws everywhere.
  void SetClip(std::optional<MetaRect> clip) { wantedClip_ = clip; }

  // Primitives. Coordinates are clamped to the 16-bit range both formats store.
  void Polyline(std::span<const MetaPoint> points);
  void Polygon(std::span<const MetaPoint> points);   // outlined with the pen, filled with the brush
  void Rectangle(const MetaRect& box);
  void Ellipse(const MetaRect& box);
  // Text in UTF-8 with its baseline starting at `origin`. `advances`, when given, are the
  // widths of the characters in pixels (one per UTF-16 unit), so a player lays the text
  // out as it was measured; WMF has no place for them.
  void Text(MetaPoint origin, std::string_view utf8, std::span<const int> advances = {});

  // Ends the picture: the bytes of the whole file. The recorder takes no more drawing.
  std::vector<std::uint8_t> Finish();

  int width() const { return width_; }
  int height() const { return height_; }

 protected:
  // A picture of `width` x `height` pixels at `dotsPerInch` (for the physical size).
  MetafileRecorder(int width, int height, double dotsPerInch);

  enum class ObjectKind { Pen, Brush, Font };

  // The format's records. Slots count from 0; each format maps them to its own indexes.
  virtual void EmitStart() = 0;
  virtual void EmitCreatePen(int slot, const MetaPen& pen) = 0;
  virtual void EmitCreateBrush(int slot, const MetaBrush& brush) = 0;
  virtual void EmitCreateFont(int slot, const MetaFont& font) = 0;
  virtual void EmitSelect(int slot) = 0;
  virtual void EmitDelete(int slot) = 0;
  virtual void EmitTextColor(MetaColor color) = 0;
  virtual void EmitFillRule(MetaFillRule rule) = 0;
  virtual void EmitSaveState() = 0;
  virtual void EmitRestoreState() = 0;
  virtual void EmitClip(const MetaRect& clip) = 0;
  virtual void EmitPolyline(std::span<const MetaPoint> points) = 0;
  virtual void EmitPolygon(std::span<const MetaPoint> points) = 0;
  virtual void EmitRectangle(const MetaRect& box) = 0;
  virtual void EmitEllipse(const MetaRect& box) = 0;
  virtual void EmitText(MetaPoint origin, std::string_view utf8, std::span<const int> advances) = 0;
  // The end record and the header now that sizes and counts are known.
  virtual std::vector<std::uint8_t> EmitFinish(int slotsUsed) = 0;

  double dotsPerInch() const { return dotsPerInch_; }

 private:
  struct Attributes {
    MetaPen pen;
    MetaBrush brush;
    MetaFont font;
    MetaColor textColor;
    MetaFillRule fillRule = MetaFillRule::Alternate;
  };
  struct CachedObject {
    ObjectKind kind = ObjectKind::Pen;
    int slot = 0;
    MetaPen pen;
    MetaBrush brush;
    MetaFont font;
  };
  static constexpr int kKinds = 3;

  void EnsureStarted();
  // Brings the player's state to what the next primitive needs.
  void Prepare(bool pen, bool brush, bool font, bool text);
  void MakeRoom(int needed, bool pen, bool brush, bool font);
  void ApplyClip();
  void DropClip();
  void Select(ObjectKind kind);
  const CachedObject* Find(ObjectKind kind) const;
  bool Matches(const CachedObject& object) const;
  int FreeSlot();

  int width_;
  int height_;
  double dotsPerInch_;
  bool started_ = false;
  bool finished_ = false;

  Attributes wanted_;
  std::optional<MetaRect> wantedClip_;
  std::optional<MetaRect> appliedClip_;   // a saved state is open exactly while set

  std::vector<CachedObject> cache_;
  std::vector<bool> slotInUse_;
  int slotsUsed_ = 0;
  // Slot selected per kind (-1: unknown) now and when the state was saved.
  std::array<int, kKinds> selected_{-1, -1, -1};
  std::array<int, kKinds> selectedAtSave_{-1, -1, -1};
  std::optional<MetaColor> textColor_;
  std::optional<MetaFillRule> fillRule_;
};

}  // namespace kelvora::output
