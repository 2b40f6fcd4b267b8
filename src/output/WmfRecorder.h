#pragma once
// Windows metafile (WMF): a memory metafile in anisotropic mapping, window 0,0 to the
// picture's pixel size, without the placeable header, so a player scales it to whatever
// frame it is given (the reports give it the picture's size in hundredths of a millimetre).
// Text is stored as Windows-1252 bytes.
#include "output/ByteWriter.h"
#include "output/MetafileRecorder.h"

namespace kelvora::output {

class WmfRecorder final : public MetafileRecorder {
 public:
  WmfRecorder(int width, int height, double dotsPerInch = 96.0);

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
  // Starts a record; EndRecord fills in its size in 16-bit words.
  void BeginRecord(std::uint16_t function);
  void EndRecord();
  void Record(std::uint16_t function, std::initializer_list<std::int32_t> words);
  void PointsRecord(std::uint16_t function, std::span<const MetaPoint> points);

  ByteWriter body_;
  std::size_t recordStart_ = 0;
  std::uint32_t maxRecordWords_ = 0;
};

}  // namespace kelvora::output
