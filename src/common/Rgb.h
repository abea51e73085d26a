/*
 * Plain 8-bit RGB colours compared field by field, with a fixed set of named colours; Green is the
 * half-intensity green and Lime the full one.
 */
#pragma once
#include <cstdint>

namespace vx {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

namespace colors {
inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Yellow{255, 255, 0};
inline constexpr Rgb Green{0, 128, 0};
inline constexpr Rgb Lime{0, 255, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Navy{0, 0, 128};
inline constexpr Rgb Grey{128, 128, 128};
}  // namespace colors

}  // namespace vx
