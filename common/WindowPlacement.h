// A window's remembered placement as a 44-byte record (length, flags, show
// state, minimised and maximised positions, normal rectangle; little-endian
// 32-bit fields), and the fitting of a remembered rectangle onto the displays
// there are now.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct PlacementRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct WindowPlacement {
  static constexpr size_t kRecordSize = 44;
  static constexpr uint32_t kShowNormal = 1;
  static constexpr uint32_t kShowMinimized = 2;
  static constexpr uint32_t kShowMaximized = 3;

  uint32_t flags = 0;
  uint32_t showCmd = kShowNormal;
  int minX = -1, minY = -1;
  int maxX = -1, maxY = -1;
  PlacementRect normal;

  std::array<uint8_t, kRecordSize> Encode() const;
  // Nothing for a record of another size or length field, or an empty rectangle.
  static std::optional<WindowPlacement> Decode(const std::vector<uint8_t>& record);
};

// `window` moved (and shrunk when needed) onto the display it overlaps most, or
// onto the first display when it overlaps none, so it is always reachable.
PlacementRect FitOntoDisplays(const PlacementRect& window,
                              const std::vector<PlacementRect>& displays);
