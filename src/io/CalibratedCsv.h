#pragma once
#include <string>
#include <string_view>

#include "io/GammaSpectrum.h"

namespace vx {

// One header line, then one line per channel: "channel,energy_keV,count" with
// the energy of the channel's lower edge to six decimals when calibrated,
// "channel,count" when not.
std::string CalibratedCsvText(const GammaSpectrum& s);

// Reads the CSV shapes spectrum programs write: "channel,count",
// "Channel,Energy,Counts", "Energy, Data" (an energy and a count per line), a
// single column of counts; comma, semicolon, tab or blanks between the
// columns; CRLF or LF; with or without a header line. An energy column
// becomes a polynomial calibration (straight line or parabola) when one fits
// it to the printed precision; otherwise the spectrum loads uncalibrated with
// a remark saying so. Times are unknown (zero). Throws SpectrumFileError.
GammaSpectrum ReadCsv(std::string_view text, const std::string& name);

// The folded Mossbauer spectrum: "channel,count", one line per channel.
std::string MossbauerCsvText(const std::uint32_t* spectrum, int channels);

}  // namespace vx
