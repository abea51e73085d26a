#pragma once
#include <cstdint>

namespace vx {

// Live time from what the detector itself sees.
//
// Two pulses whose fronts overlap come out of the edge-height detector as one
// peak, so the detector loses pulses like a paralyzable counter:
//   m = n * exp(-n * tau)
// with m the counted and n the true rate. The dead time tau is the width of
// the window in which a following pulse merges, which is the rise duration of
// the first one; the detector measures that for every pulse it counts
// (DetectorWork::BusySamples), so tau is the mean measured rise of the
// buffer's counted pulses: a detector with a slower front gets a longer tau,
// and a filter that slows the fronts lengthens it too.
//
// Pulses the detector saw but refused for their rise (a front cut short on
// another pulse's tail, or merged fronts longer than the longest accepted)
// are lost on top of that. They are events of the counter too: per buffer the
// equation is solved for n with m + refused events, and the live time is the
// counted share of the time in which an event would have been seen:
//   live = m / (m + refused) * exp(-n * tau)
// so that counts / live time is the true rate.
//
// Past x = n * tau = kReliableLimit, or when more than kRefusedLimit of the
// counted pulses are refused ones, the correction no longer holds to a few
// per cent (validated against generated recordings, bench/live-time.md), and
// at (m + refused) * tau >= 1/e the equation has no solution at all: the
// measured rate has stopped growing with the true rate. Such a buffer is
// marked unreliable; past the solution its live time is the model's least.
inline constexpr double kReliableLimit = 0.45;
inline constexpr double kRefusedLimit = 0.08;

struct BufferLiveTime {
  double LiveTime = 0.0;         // seconds
  double RealTime = 0.0;         // seconds
  double DeadTimeSamples = 0.0;  // tau, the mean rise of the counted pulses
  bool Reliable = true;
};

// The live time of one detected buffer of `samples` samples in which the
// detector counted `pulses` pulses with the rise durations summing to
// `busySamples` and refused `refused` pulses.
BufferLiveTime LiveTimeOfBuffer(std::uint32_t pulses, std::int64_t busySamples,
                                std::int32_t refused, std::int32_t samples);

// The dead time in per cent of `realTime`; 0 when nothing is counted yet.
double DeadTimePercent(double liveTime, double realTime);

}  // namespace vx
