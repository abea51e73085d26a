#pragma once

namespace vx {

// Inputs and readouts of the activity measurement (keV window, background, Bq per cps).
struct ActivityState {
  float Emin = 0.0f;
  float Emax = 0.0f;
  float bckg = 0.0f;
  float slope = 0.0f;
  float CountRate = 0.0f;  // last computed window rate
  float Activity = 0.0f;   // last computed activity
};

}  // namespace vx
