#pragma once
#include <optional>
#include <string>

#include "io/GammaSpectrum.h"

namespace vx {

enum class SpectrumFormat { N42, Spe, Csv, Npes };

// By the file name's extension: .n42/.xml, .spe, .csv/.txt, .json.
std::optional<SpectrumFormat> SpectrumFormatOf(const std::string& path);
const char* SpectrumFormatExtension(SpectrumFormat f);  // "n42", "spe", "csv", "json"

std::string SpectrumFileText(const GammaSpectrum& s, SpectrumFormat f);

// Reads and parses a spectrum file, the format chosen by its extension. Throws
// SpectrumFileError (unreadable file, unknown extension, malformed content).
GammaSpectrum LoadSpectrumFile(const std::string& path);
GammaSpectrum ParseSpectrumText(std::string_view text, SpectrumFormat f, const std::string& name);

}  // namespace vx
