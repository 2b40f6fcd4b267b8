/*
 * Declares the QPaintEngine subclass a painter drives, with float and integer overloads of each
 * primitive and private helpers for the pen, the brush and the clip. The fields hold the engine's
 * own copy of the drawing state, and the clip is kept in device pixels.
 */
#pragma once
// The paint engine behind MetafilePaintDevice: turns QPainter calls into the recorder's
// primitives in device pixels, applying the painter's transform itself so Qt never falls
// back to rasterising.
#include <QFont>
#include <QPaintEngine>
#include <QPen>
#include <QBrush>
#include <QRectF>
#include <QTransform>
#include <optional>

namespace kelvora::output { class MetafileRecorder; }

namespace kelvora::ui {

class MetafilePaintEngine final : public QPaintEngine {
 public:
  // The recorder is held by reference, so it must outlive the engine.
  explicit MetafilePaintEngine(output::MetafileRecorder& recorder);

  bool begin(QPaintDevice* device) override;
  bool end() override;
  // Reports the engine as QPaintEngine::User, the type Qt sets aside for custom engines.
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override;

  void drawPath(const QPainterPath& path) override;
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override;
  void drawLines(const QLineF* lines, int count) override;
  void drawLines(const QLine* lines, int count) override;
  void drawRects(const QRectF* rects, int count) override;
  void drawRects(const QRect* rects, int count) override;
  void drawEllipse(const QRectF& rect) override;
  void drawPoints(const QPointF* points, int count) override;
  void drawTextItem(const QPointF& origin, const QTextItem& item) override;
  void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;

 private:
  void UsePen();
  void UseBrush();
  void UpdateClip(const QPaintEngineState& state);
  bool AxisAligned() const;

  output::MetafileRecorder& recorder_;
  // Null until begin receives a device.
  QPaintDevice* device_ = nullptr;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  QTransform transform_;
  std::optional<QRectF> clip_;   // device pixels
};

}  // namespace kelvora::ui
