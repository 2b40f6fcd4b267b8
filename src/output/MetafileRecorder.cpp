/*
 * Implements the part of metafile recording that both formats share. Each primitive clamps its
 * coordinates and calls Prepare. Prepare starts the file on first use, makes room in the object
 * cache and applies the wanted clip. It then selects matching pens, brushes and fonts, creating
 * them in free slots, and emits text colour and fill rule only when they differ from the last ones
 * emitted. Finish restores any open clip state and passes the peak slot count to the subclass's
 * header; after it, drawing and Finish do nothing.
 */
#include "output/MetafileRecorder.h"

#include <algorithm>
#include <limits>

namespace kelvora::output {
namespace {

// Objects kept alive for reuse; a chart draws with a few dozen pens at most.
constexpr int kMaxCachedObjects = 48;

// Limits values to -32768 to 32767, so x = 40000 is stored as 32767.
int Clamp16(int v) {
  return std::clamp(v, static_cast<int>(std::numeric_limits<std::int16_t>::min()),
                    static_cast<int>(std::numeric_limits<std::int16_t>::max()));
}

MetaPoint Clamped(MetaPoint p) { return {Clamp16(p.x), Clamp16(p.y)}; }

MetaRect Clamped(const MetaRect& r) {
  return {Clamp16(r.left), Clamp16(r.top), Clamp16(r.right), Clamp16(r.bottom)};
}

}  // namespace

// Size is held to 1 to 32767 pixels, and a resolution of zero or less falls back to 96 dpi.
MetafileRecorder::MetafileRecorder(int width, int height, double dotsPerInch)
    : width_(std::clamp(width, 1, 32767)),
      height_(std::clamp(height, 1, 32767)),
      dotsPerInch_(dotsPerInch > 0.0 ? dotsPerInch : 96.0) {}

void MetafileRecorder::EnsureStarted() {
  if (started_) return;
  started_ = true;
  EmitStart();
}

void MetafileRecorder::Polyline(std::span<const MetaPoint> points) {
  // Fewer than two points emit nothing, not even the start records.
  if (finished_ || points.size() < 2) return;
  Prepare(true, false, false, false);
  std::vector<MetaPoint> clamped(points.size());
  std::transform(points.begin(), points.end(), clamped.begin(), [](MetaPoint p) { return Clamped(p); });
  EmitPolyline(clamped);
}

void MetafileRecorder::Polygon(std::span<const MetaPoint> points) {
  if (finished_ || points.size() < 2) return;
  // Needing the brush also brings the fill rule up to date in Prepare.
  Prepare(true, true, false, false);
  std::vector<MetaPoint> clamped(points.size());
  std::transform(points.begin(), points.end(), clamped.begin(), [](MetaPoint p) { return Clamped(p); });
  EmitPolygon(clamped);
}

void MetafileRecorder::Rectangle(const MetaRect& box) {
  if (finished_) return;
  Prepare(true, true, false, false);
  EmitRectangle(Clamped(box));
}

void MetafileRecorder::Ellipse(const MetaRect& box) {
  if (finished_) return;
  Prepare(true, true, false, false);
  EmitEllipse(Clamped(box));
}

void MetafileRecorder::Text(MetaPoint origin, std::string_view utf8, std::span<const int> advances) {
  if (finished_ || utf8.empty()) return;
  // Text needs only the font and the text colour; empty text emits nothing.
  Prepare(false, false, true, true);
  EmitText(Clamped(origin), utf8, advances);
}

std::vector<std::uint8_t> MetafileRecorder::Finish() {
  if (finished_) return {};
  // A picture with no drawing still gets its start records before the end.
  EnsureStarted();
  // An open clip's saved state is restored so none is left open at the end record.
  DropClip();
  finished_ = true;
  return EmitFinish(slotsUsed_);
}

void MetafileRecorder::Prepare(bool pen, bool brush, bool font, bool text) {
  EnsureStarted();
  // `needed` counts the objects Select will have to create, so MakeRoom can free space before they
  // are made.
  int needed = 0;
  if (pen && !Find(ObjectKind::Pen)) ++needed;
  if (brush && !Find(ObjectKind::Brush)) ++needed;
  if (font && !Find(ObjectKind::Font)) ++needed;
  MakeRoom(needed, pen, brush, font);
  // The clip comes after MakeRoom, which may restore the saved state and would undo a clip applied
  // earlier. It comes before Select, because a restore resets what is selected.
  ApplyClip();
  if (pen) Select(ObjectKind::Pen);
  if (brush) Select(ObjectKind::Brush);
  if (font) Select(ObjectKind::Font);
  // After a restore `textColor_` is empty, so the colour is emitted again.
  if (text && textColor_ != wanted_.textColor) {
    EmitTextColor(wanted_.textColor);
    textColor_ = wanted_.textColor;
  }
  if (brush && fillRule_ != wanted_.fillRule) {
    EmitFillRule(wanted_.fillRule);
    fillRule_ = wanted_.fillRule;
  }
}

// Deleting an object that a saved state still refers to would leave the player a
// dangling handle when the state comes back, so objects are only deleted with no state
// saved (the clip is dropped for it and applied again) and never while selected.
void MetafileRecorder::MakeRoom(int needed, bool pen, bool brush, bool font) {
  // Example: with 47 cached objects and both a new pen and a new brush needed, 49 > 48, so idle
  // objects are deleted. With room to spare nothing is.
  if (static_cast<int>(cache_.size()) + needed <= kMaxCachedObjects) return;
  DropClip();
  const bool keepWanted[kKinds] = {pen, brush, font};
  std::vector<CachedObject> kept;
  for (const CachedObject& object : cache_) {
    const int kind = static_cast<int>(object.kind);
    const bool selected = selected_[kind] == object.slot;
    // Objects that already match what this primitive wants are kept, so Select reuses them rather
    // than creating new ones.
    const bool wantedNow = keepWanted[kind] && Matches(object);
    if (selected || wantedNow) {
      kept.push_back(object);
      continue;
    }
    EmitDelete(object.slot);
    // The slot is freed for FreeSlot; `slotsUsed_` keeps its peak.
    slotInUse_[static_cast<std::size_t>(object.slot)] = false;
  }
  cache_ = std::move(kept);
}

void MetafileRecorder::ApplyClip() {
  // Unchanged means both empty or both the same rectangle. A change first restores any old state,
  // then saves a new one and clips; a nullopt clip only restores.
  if (appliedClip_ == wantedClip_) return;
  DropClip();
  if (!wantedClip_) return;
  // Remembered because the restore brings the player back to these selections.
  selectedAtSave_ = selected_;
  EmitSaveState();
  EmitClip(Clamped(*wantedClip_));
  appliedClip_ = wantedClip_;
}

void MetafileRecorder::DropClip() {
  if (!appliedClip_) return;
  EmitRestoreState();
  appliedClip_.reset();
  // The player is back at the saved state: what was selected then, and the text colour
  // and fill rule of that moment, which are not tracked separately.
  selected_ = selectedAtSave_;
  textColor_.reset();
  fillRule_.reset();
}

bool MetafileRecorder::Matches(const CachedObject& object) const {
  switch (object.kind) {
    // Only the attribute of the object's own kind is compared.
    case ObjectKind::Pen: return object.pen == wanted_.pen;
    case ObjectKind::Brush: return object.brush == wanted_.brush;
    case ObjectKind::Font: return object.font == wanted_.font;
  }
  return false;
}

const MetafileRecorder::CachedObject* MetafileRecorder::Find(ObjectKind kind) const {
  for (const CachedObject& object : cache_) {
    if (object.kind == kind && Matches(object)) return &object;
  }
  return nullptr;
}

int MetafileRecorder::FreeSlot() {
  // The lowest free slot is reused first. A new slot is added only when all are taken, and
  // `slotsUsed_` records the peak for the header.
  for (std::size_t i = 0; i < slotInUse_.size(); ++i) {
    if (!slotInUse_[i]) {
      slotInUse_[i] = true;
      return static_cast<int>(i);
    }
  }
  slotInUse_.push_back(true);
  slotsUsed_ = std::max(slotsUsed_, static_cast<int>(slotInUse_.size()));
  return static_cast<int>(slotInUse_.size()) - 1;
}

void MetafileRecorder::Select(ObjectKind kind) {
  const int k = static_cast<int>(kind);
  const CachedObject* object = Find(kind);
  if (!object) {
    CachedObject created;
    created.kind = kind;
    created.slot = FreeSlot();
    created.pen = wanted_.pen;
    created.brush = wanted_.brush;
    created.font = wanted_.font;
    switch (kind) {
      case ObjectKind::Pen: EmitCreatePen(created.slot, created.pen); break;
      case ObjectKind::Brush: EmitCreateBrush(created.slot, created.brush); break;
      case ObjectKind::Font: EmitCreateFont(created.slot, created.font); break;
    }
    cache_.push_back(created);
    // `object` points into `cache_` and is used only before anything else is added to it.
    object = &cache_.back();
  }
  // Already selected in the player, so no record is written.
  if (selected_[k] == object->slot) return;
  EmitSelect(object->slot);
  selected_[k] = object->slot;
}

}  // namespace kelvora::output
