/*
 * Packs a window placement into its fixed record of eleven little-endian 32-bit fields and back,
 * and moves a remembered rectangle onto the display it overlaps most.
 */
#include "WindowPlacement.h"

#include <algorithm>

#include "LittleEndian.h"

namespace {

// The product is taken in long long; rectangles that only touch or lie apart share 0.
long long Overlap(const PlacementRect& a, const PlacementRect& b) {
  const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

std::array<uint8_t, WindowPlacement::kRecordSize> WindowPlacement::Encode() const {
  std::array<uint8_t, kRecordSize> record{};
  // The first field is the record length itself, which Decode requires to read back as 44.
  const int fields[] = {static_cast<int>(kRecordSize), static_cast<int>(flags),
                        static_cast<int>(showCmd), minX, minY, maxX, maxY,
                        normal.left, normal.top, normal.right, normal.bottom};
  for (size_t i = 0; i < std::size(fields); ++i) PutLe(&record[4 * i], static_cast<uint32_t>(fields[i]), 4);
  return record;
}

std::optional<WindowPlacement> WindowPlacement::Decode(const std::vector<uint8_t>& record) {
  if (record.size() != kRecordSize || GetLe32(record.data()) != kRecordSize) return std::nullopt;
  const auto field = [&](int i) { return static_cast<int>(GetLe32(&record[4 * i])); };
  WindowPlacement placement;
  // flags and showCmd stay unsigned; every other field reinterprets its bits as int, so a stored
  // -1 comes back as -1.
  placement.flags = GetLe32(&record[4]);
  placement.showCmd = GetLe32(&record[8]);
  placement.minX = field(3);
  placement.minY = field(4);
  placement.maxX = field(5);
  placement.maxY = field(6);
  placement.normal = {field(7), field(8), field(9), field(10)};
  // A zero or negative width or height rejects the whole record.
  if (placement.normal.Width() <= 0 || placement.normal.Height() <= 0) return std::nullopt;
  return placement;
}

PlacementRect FitOntoDisplays(const PlacementRect& window,
                              const std::vector<PlacementRect>& displays) {
  if (displays.empty()) return window;
  const PlacementRect* best = &displays.front();
  // Starting at 0 means a display wins only with a positive overlap; with no overlap the first
  // display stays chosen.
  long long bestOverlap = 0;
  for (const PlacementRect& display : displays) {
    if (const long long overlap = Overlap(window, display); overlap > bestOverlap) {
      best = &display;
      bestOverlap = overlap;
    }
  }
  // Shrinks to the chosen display, then clamps the left/top edge: window 100..900 on display
  // 0..1000 keeps left 100 (range 0..200); on display 0..600 it becomes width 600 at left 0.
  const int width = std::min(window.Width(), best->Width());
  const int height = std::min(window.Height(), best->Height());
  const int left = std::clamp(window.left, best->left, best->right - width);
  const int top = std::clamp(window.top, best->top, best->bottom - height);
  return {left, top, left + width, top + height};
}
