#pragma once
#include <string>
#include <string_view>

#include "io/GammaSpectrum.h"

namespace vx {

// IAEA SPE, the ASCII spectrum format: "$SPEC_ID:", "$SPEC_REM:", "$DATE_MEA:"
// (local wall-clock time "mm/dd/yyyy hh:mm:ss"), "$MEAS_TIM:" (live then real
// seconds), "$DATA:" (first and last channel, then one count per line),
// "$ENER_FIT:" and "$MCA_CAL:" when calibrated.
std::string SpeText(const GammaSpectrum& s);

// Reads the files others write too: "$MCA_CAL:" with or without its count
// line, "$ENER_FIT:" alone, neither, several counts per line, CRLF. Throws
// SpectrumFileError naming `name`, the line and the fault.
GammaSpectrum ReadSpe(std::string_view text, const std::string& name);

}  // namespace vx
