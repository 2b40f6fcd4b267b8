/*
 * Translates QPainter drawing into metafile recorder calls. Qt reports state changes through
 * updateState, which stores the transform, pen, brush and font and recomputes the clip. Each draw
 * call then selects the current pen (and the brush for filled shapes) on the recorder, maps its
 * coordinates through the stored transform and rounds them to whole pixels. Shapes that stay
 * rectangles under the transform go out as rectangle or ellipse records, and other shapes as
 * flattened polygons. Text is sent with per-character advances measured by Qt, and begin resets
 * every piece of state for each new painting.
 */
#include "ui/chart/MetafilePaintEngine.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextItem>
#include <algorithm>
#include <cmath>
#include <vector>

#include "output/MetafileRecorder.h"

namespace kelvora::ui {
namespace {

using output::MetaColor;
using output::MetaPoint;

// Metafiles have no transparency: a translucent colour is mixed with the white paper.
std::optional<MetaColor> Opaque(const QColor& color) {
  // Each channel is mixed with white: red at alpha 0.5 gives (255, 128, 128), since 127.5 rounds
  // to 128. Alpha 0 yields nothing, so callers then draw no pen, fill or text.
  const double a = color.alphaF();
  if (a <= 0.0) return std::nullopt;
  auto mix = [a](int c) { return static_cast<std::uint8_t>(std::lround(c * a + 255.0 * (1.0 - a))); };
  return MetaColor{mix(color.red()), mix(color.green()), mix(color.blue())};
}

MetaPoint ToPoint(const QPointF& p) {
  return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

std::vector<MetaPoint> ToPoints(const QPolygonF& polygon) {
  std::vector<MetaPoint> points;
  points.reserve(static_cast<std::size_t>(polygon.size()));
  for (const QPointF& p : polygon) {
    // Non-finite points are dropped, so the line runs straight from the point before to the point
    // after.
    if (std::isfinite(p.x()) && std::isfinite(p.y())) points.push_back(ToPoint(p));
  }
  return points;
}

output::MetaPenStyle PenStyleOf(Qt::PenStyle style) {
  switch (style) {
    case Qt::NoPen: return output::MetaPenStyle::Null;
    case Qt::DashLine: return output::MetaPenStyle::Dash;
    case Qt::DotLine: return output::MetaPenStyle::Dot;
    case Qt::DashDotLine: return output::MetaPenStyle::DashDot;
    case Qt::DashDotDotLine: return output::MetaPenStyle::DashDotDot;
    default: return output::MetaPenStyle::Solid;
  }
}

// The square root of the transform's area factor: a uniform scale of 2 has determinant 4 and gives
// 2, and a pure rotation gives 1.
double ScaleOf(const QTransform& t) { return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())); }

}  // namespace

// Claiming every feature makes QPainter pass all drawing to this engine instead of emulating
// features it lacks.
MetafilePaintEngine::MetafilePaintEngine(output::MetafileRecorder& recorder)
    : QPaintEngine(QPaintEngine::AllFeatures), recorder_(recorder) {}

bool MetafilePaintEngine::begin(QPaintDevice* device) {
  device_ = device;
  pen_ = QPen();
  brush_ = QBrush();
  transform_ = QTransform();
  clip_.reset();
  // The recorder's clip is cleared too, so a clip from an earlier painting does not carry over.
  recorder_.SetClip(std::nullopt);
  setActive(true);
  return true;
}

bool MetafilePaintEngine::end() {
  setActive(false);
  return true;
}

void MetafilePaintEngine::updateState(const QPaintEngineState& state) {
  const DirtyFlags flags = state.state();
  if (flags & DirtyTransform) transform_ = state.transform();
  if (flags & DirtyPen) pen_ = state.pen();
  if (flags & DirtyBrush) brush_ = state.brush();
  if (flags & DirtyFont) font_ = state.font();
  // UpdateClip maps the clip through transform_, which the first line has already brought up to
  // date when both changed together.
  if (flags & (DirtyClipEnabled | DirtyClipPath | DirtyClipRegion)) UpdateClip(state);
}

// Clips go out as rectangles, the only clip both formats replay reliably: a clip path
// counts by its bounding box (the charts clip only to rectangles).
void MetafilePaintEngine::UpdateClip(const QPaintEngineState& state) {
  const DirtyFlags flags = state.state();
  if ((flags & DirtyClipEnabled) && !state.isClipEnabled()) {
    clip_.reset();
  } else if (flags & (DirtyClipPath | DirtyClipRegion)) {
    const QRectF local = (flags & DirtyClipPath) ? state.clipPath().boundingRect()
                                                 : QRectF(state.clipRegion().boundingRect());
    const QRectF box = transform_.mapRect(local);
    switch (state.clipOperation()) {
      case Qt::NoClip: clip_.reset(); break;
      case Qt::ReplaceClip: clip_ = box; break;
      // Intersecting while no clip is set takes the new box as the clip.
      case Qt::IntersectClip: clip_ = clip_ ? clip_->intersected(box) : box; break;
    }
  }
  if (!clip_) {
    recorder_.SetClip(std::nullopt);
    return;
  }
  // Edges are rounded outward so the clip covers the whole box: (10.5, 20.2) to (100.4, 50.7)
  // becomes 10, 20, 101, 51.
  recorder_.SetClip(output::MetaRect{static_cast<int>(std::floor(clip_->left())),
                                     static_cast<int>(std::floor(clip_->top())),
                                     static_cast<int>(std::ceil(clip_->right())),
                                     static_cast<int>(std::ceil(clip_->bottom()))});
}

void MetafilePaintEngine::UsePen() {
  output::MetaPen pen;
  const std::optional<MetaColor> color = Opaque(pen_.color());
  if (pen_.style() == Qt::NoPen || pen_.brush().style() == Qt::NoBrush || !color) {
    pen.style = output::MetaPenStyle::Null;
  } else {
    pen.style = PenStyleOf(pen_.style());
    pen.color = *color;
    // A cosmetic pen keeps its width under any transform; otherwise the width grows with ScaleOf,
    // so width 1 at a scale of 2 becomes 2.
    const double width = pen_.isCosmetic() ? pen_.widthF() : pen_.widthF() * ScaleOf(transform_);
    // Up to one and a half pixels is the player's thinnest line, which stays thin when scaled.
    pen.width = width < 1.5 ? 0 : static_cast<int>(std::lround(width));
  }
  recorder_.SetPen(pen);
}

void MetafilePaintEngine::UseBrush() {
  output::MetaBrush brush;
  const std::optional<MetaColor> color = Opaque(brush_.color());
  // A brush with no style, or with no colour left after mixing, is hollow; the colour is still
  // passed whenever it exists.
  brush.hollow = brush_.style() == Qt::NoBrush || !color;
  if (color) brush.color = *color;
  recorder_.SetBrush(brush);
}

bool MetafilePaintEngine::AxisAligned() const {
  // True only without rotation or shear, when a rectangle maps to a rectangle and can go out as a
  // single record.
  return transform_.m12() == 0.0 && transform_.m21() == 0.0 && transform_.type() <= QTransform::TxScale;
}

void MetafilePaintEngine::drawPath(const QPainterPath& path) {
  // Whether to fill is decided from the brush style alone, before UseBrush turns a fully
  // transparent brush hollow.
  const bool filled = brush_.style() != Qt::NoBrush;
  UsePen();
  UseBrush();
  recorder_.SetFillRule(path.fillRule() == Qt::WindingFill ? output::MetaFillRule::Winding
                                                           : output::MetaFillRule::Alternate);
  // Each subpath is flattened in device coordinates into its own polygon or polyline record.
  for (const QPolygonF& polygon : path.toSubpathPolygons(transform_)) {
    const std::vector<MetaPoint> points = ToPoints(polygon);
    if (filled) {
      recorder_.Polygon(points);
    } else {
      recorder_.Polyline(points);
    }
  }
}

void MetafilePaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
  QPolygonF polygon;
  polygon.reserve(count);
  for (int i = 0; i < count; ++i) polygon << points[i];
  const std::vector<MetaPoint> mapped = ToPoints(transform_.map(polygon));
  UsePen();
  // A polyline needs only the pen. The other modes also fill, with odd-even and convex modes both
  // mapped to the alternate rule.
  if (mode == PolylineMode) {
    recorder_.Polyline(mapped);
    return;
  }
  UseBrush();
  recorder_.SetFillRule(mode == WindingMode ? output::MetaFillRule::Winding : output::MetaFillRule::Alternate);
  recorder_.Polygon(mapped);
}

void MetafilePaintEngine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) {
  std::vector<QPointF> converted(points, points + count);
  drawPolygon(converted.data(), count, mode);
}

void MetafilePaintEngine::drawLines(const QLineF* lines, int count) {
  UsePen();
  for (int i = 0; i < count; ++i) {
    // Each line becomes its own two-point polyline.
    const MetaPoint ends[2] = {ToPoint(transform_.map(lines[i].p1())), ToPoint(transform_.map(lines[i].p2()))};
    recorder_.Polyline(ends);
  }
}

void MetafilePaintEngine::drawLines(const QLine* lines, int count) {
  std::vector<QLineF> converted(lines, lines + count);
  drawLines(converted.data(), count);
}

void MetafilePaintEngine::drawRects(const QRectF* rects, int count) {
  for (int i = 0; i < count; ++i) {
    // Rotated or sheared rectangles are drawn as paths, which flattens them into polygons.
    if (!AxisAligned()) {
      QPainterPath path;
      path.addRect(rects[i]);
      drawPath(path);
      continue;
    }
    UsePen();
    UseBrush();
    // A box from 0 to 10 is recorded from 0 to 11, the extra pixel covering the edge the players
    // leave out.
    const QRectF box = transform_.mapRect(rects[i]);
    // The players leave out the right and bottom edge; Qt draws them.
    recorder_.Rectangle({static_cast<int>(std::lround(box.left())), static_cast<int>(std::lround(box.top())),
                         static_cast<int>(std::lround(box.right())) + 1,
                         static_cast<int>(std::lround(box.bottom())) + 1});
  }
}

void MetafilePaintEngine::drawRects(const QRect* rects, int count) {
  for (int i = 0; i < count; ++i) {
    const QRectF box(rects[i]);
    drawRects(&box, 1);
  }
}

void MetafilePaintEngine::drawEllipse(const QRectF& rect) {
  if (!AxisAligned()) {
    QPainterPath path;
    path.addEllipse(rect);
    drawPath(path);
    return;
  }
  UsePen();
  UseBrush();
  const QRectF box = transform_.mapRect(rect);
  recorder_.Ellipse({static_cast<int>(std::lround(box.left())), static_cast<int>(std::lround(box.top())),
                     static_cast<int>(std::lround(box.right())) + 1,
                     static_cast<int>(std::lround(box.bottom())) + 1});
}

void MetafilePaintEngine::drawPoints(const QPointF* points, int count) {
  UsePen();
  for (int i = 0; i < count; ++i) {
    const MetaPoint p = ToPoint(transform_.map(points[i]));
    // A point is a one-pixel polyline from p to the pixel on its right.
    const MetaPoint dot[2] = {p, {p.x + 1, p.y}};
    recorder_.Polyline(dot);
  }
}

void MetafilePaintEngine::drawTextItem(const QPointF& origin, const QTextItem& item) {
  const QString text = item.text();
  if (text.isEmpty()) return;
  const QFont font = item.font();
  const double dpi = device_ ? device_->logicalDpiY() : 96.0;
  // Point sizes are converted at the device's dpi: 10 points at 96 dpi are 13.33 pixels, a font
  // height of 13 at scale 1.
  const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72.0;
  const double scale = ScaleOf(transform_);
  // The rotation angle of the transform: a quarter turn clockwise gives pi/2 and so an escapement
  // of -900 tenths of a degree.
  const double angle = std::atan2(transform_.m12(), transform_.m11());

  output::MetaFont metaFont;
  metaFont.height = std::max(1, static_cast<int>(std::lround(pixels * scale)));
  metaFont.weight = font.weight();
  metaFont.italic = font.italic();
  // Qt turns clockwise on a y-down page; the formats count counter-clockwise.
  metaFont.escapement = static_cast<int>(std::lround(-angle * 1800.0 / M_PI));
  metaFont.face = font.family().toStdString();
  recorder_.SetFont(metaFont);
  // The font record has already gone out; with fully transparent text nothing more is recorded.
  if (const std::optional<MetaColor> color = Opaque(pen_.color())) {
    recorder_.SetTextColor(*color);
  } else {
    return;
  }

  const QFontMetricsF metrics(font, device_);
  std::vector<int> advances;
  advances.reserve(static_cast<std::size_t>(text.size()));
  double x = 0.0;
  int placed = 0;
  for (const QChar c : text) {
    // Rounded as a running total, so the text keeps its measured length.
    x += metrics.horizontalAdvance(c) * scale;
    const int next = static_cast<int>(std::lround(x));
    // Three characters 6.4 pixels wide give running totals 6, 13 and 19, and advances 6, 7 and 6;
    // rounding each advance alone would give 18 in all.
    advances.push_back(next - placed);
    placed = next;
  }
  // The origin is mapped through the transform, and toStdString passes the text as UTF-8.
  recorder_.Text(ToPoint(transform_.map(origin)), text.toStdString(), advances);
}

// Charts paint no pictures of their own; a metafile of a chart leaves any out.
void MetafilePaintEngine::drawPixmap(const QRectF&, const QPixmap&, const QRectF&) {}

}  // namespace kelvora::ui
