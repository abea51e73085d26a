/*
 * Picks one of four spectrum formats from a file name's extension and sends writing and parsing to
 * that format's own text functions. Loading from disk takes this path: find the format from the
 * extension, open the file, check its size, read it whole into a string, then parse it with the
 * path as the name. Every failure along the way is thrown as SpectrumFileError, with the path at
 * the front of the message.
 */
#include "io/SpectrumFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "io/CalibratedCsv.h"
#include "io/N42File.h"
#include "io/NpesFile.h"
#include "io/SpeFile.h"

namespace vx {

std::optional<SpectrumFormat> SpectrumFormatOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // The dot must come after the last slash, so "run.v2/spectrum" has no extension. For "a.b/c" the
  // dot is at 1 and the slash at 3, which gives nullopt.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  // Lowercased through unsigned char, so ".N42" and ".Xml" match too. The cast keeps tolower's
  // argument in range for bytes above 127.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "n42" || ext == "xml") return SpectrumFormat::N42;
  if (ext == "spe") return SpectrumFormat::Spe;
  if (ext == "csv" || ext == "txt") return SpectrumFormat::Csv;
  if (ext == "json") return SpectrumFormat::Npes;
  return std::nullopt;
}

const char* SpectrumFormatExtension(SpectrumFormat f) {
  switch (f) {
    case SpectrumFormat::N42:
      return "n42";
    case SpectrumFormat::Spe:
      return "spe";
    case SpectrumFormat::Csv:
      return "csv";
    case SpectrumFormat::Npes:
      return "json";
  }
  // Reached only with a value outside the four enumerators, such as one cast from an integer.
  return "";
}

std::string SpectrumFileText(const GammaSpectrum& s, SpectrumFormat f) {
  switch (f) {
    case SpectrumFormat::N42:
      return N42Text(s);
    case SpectrumFormat::Spe:
      return SpeText(s);
    case SpectrumFormat::Csv:
      return CalibratedCsvText(s);
    case SpectrumFormat::Npes:
      return NpesText(s);
  }
  return {};
}

GammaSpectrum ParseSpectrumText(std::string_view text, SpectrumFormat f, const std::string& name) {
  switch (f) {
    case SpectrumFormat::N42:
      return ReadN42(text, name);
    case SpectrumFormat::Spe:
      return ReadSpe(text, name);
    case SpectrumFormat::Csv:
      return ReadCsv(text, name);
    case SpectrumFormat::Npes:
      return ReadNpes(text, name);
  }
  // A value outside the enumerators is thrown as an error here, so no empty spectrum is returned.
  throw SpectrumFileError(name + ": unknown format");
}

GammaSpectrum LoadSpectrumFile(const std::string& path) {
  const auto format = SpectrumFormatOf(path);
  if (!format)
    throw SpectrumFileError(path + ": not a spectrum file name (.n42, .spe, .csv or .json)");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SpectrumFileError(path + ": cannot open (" + std::strerror(errno) + ")");
  // Even the largest spectrum file we accept is a few megabytes; refuse a
  // huge file before reading it all in.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // The limit is 256 << 20 = 268435456 bytes. The message shows whole MiB, so a 300 MiB file reads
  // "300 MB".
  if (size > std::streamoff{256} << 20)
    throw SpectrumFileError(path + ": " + std::to_string(size >> 20) +
                            " MB, too large for a spectrum file");
  std::string text(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw SpectrumFileError(path + ": cannot read (" + std::strerror(errno) + ")");
  // The path is passed as the name, so a parse error names the file.
  return ParseSpectrumText(text, *format, path);
}

}  // namespace vx
