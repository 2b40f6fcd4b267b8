#pragma once
// Enhanced metafile (EMF): pixels as logical units on a reference device of the given
// resolution, so the header's frame is the picture's size in hundredths of a millimetre.
// Text is stored as UTF-16 with the advance of every character.
#include "output/ByteWriter.h"
#include "output/MetafileRecorder.h"

namespace kelvora::output {

class EmfRecorder final : public MetafileRecorder {
 public:
  // `description` goes into the header (application and picture name).
  EmfRecorder(int width, int height, double dotsPerInch = 96.0, std::string description = "Kelvora");

 protected:
  void EmitStart() override;
  void EmitCreatePen(int slot, const MetaPen& pen) override;
  void EmitCreateBrush(int slot, const MetaBrush& brush) override;
  void EmitCreateFont(int slot, const MetaFont& font) override;
  void EmitSelect(int slot) override;
  void EmitDelete(int slot) override;
  void EmitTextColor(MetaColor color) override;
  void EmitFillRule(MetaFillRule rule) override;
  void EmitSaveState() override;
  void EmitRestoreState() override;
  void EmitClip(const MetaRect& clip) override;
  void EmitPolyline(std::span<const MetaPoint> points) override;
  void EmitPolygon(std::span<const MetaPoint> points) override;
  void EmitRectangle(const MetaRect& box) override;
  void EmitEllipse(const MetaRect& box) override;
  void EmitText(MetaPoint origin, std::string_view utf8, std::span<const int> advances) override;
  std::vector<std::uint8_t> EmitFinish(int slotsUsed) override;

 private:
  void BeginRecord(std::uint32_t type);
  void EndRecord();
  void Record(std::uint32_t type, std::initializer_list<std::int32_t> values);
  void Bounds(std::span<const MetaPoint> points);
  void Rect(const MetaRect& r);
  void PointsRecord(std::uint32_t type, std::span<const MetaPoint> points);

  std::string description_;
  ByteWriter body_;
  std::size_t recordStart_ = 0;
  std::uint32_t records_ = 0;
};

}  // namespace kelvora::output
