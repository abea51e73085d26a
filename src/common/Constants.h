#pragma once
#include <cstddef>
#include <cstdint>

namespace vx {

// One capture buffer is one second of 44100 Hz stereo, left sample first.
inline constexpr int kSampleRate = 44100;
inline constexpr int kBufferFrames = 44100;
inline constexpr int kBufferBytes = kBufferFrames * 4;

// The histogram is allocated with room for 32768 heights; only 0..1023 are filled.
inline constexpr int kHistogramSize = 32768;
inline constexpr int kSpectrumChannels = 1024;
inline constexpr int kRefPulseSize = 1024;
inline constexpr int kRefPulseWindow = 200;

inline constexpr int kMossbauerRows = 129;
inline constexpr int kMossbauerColumns = 1024;
inline constexpr int kMossbauerTableSize = kMossbauerRows * kMossbauerColumns;
inline constexpr std::size_t kMossbauerTableBytes = kMossbauerTableSize * 4;  // 528384
inline constexpr int kMossbauerSpectrumSize = 512;

}  // namespace vx
