/*
 * Converts a GammaSpectrum to and from NPES JSON text using nlohmann::json. NpesText builds an
 * energySpectrum object, wraps it in resultData with optional start and end times, and tags the
 * root "NPESv1". ReadNpes parses the text and takes resultData either directly (v1) or from the
 * first "data" entry (v2). It then reads the counts and checks the channel count, measurement
 * time, calibration and start time, and turns string deviceData entries into remarks. Every
 * failure throws SpectrumFileError whose message names the file and a dotted path to the faulty
 * member.
 */
#include "io/NpesFile.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vx {

using nlohmann::json;

std::string NpesText(const GammaSpectrum& s) {
  json spectrum;
  spectrum["numberOfChannels"] = s.counts.size();
  if (s.Calibrated()) {
    // polynomialOrder is one less than the number of coefficients: three coefficients (constant,
    // linear, quadratic) give order 2.
    spectrum["energyCalibration"] = {{"polynomialOrder", s.energyCoefficients.size() - 1},
                                     {"coefficients", s.energyCoefficients}};
  }
  spectrum["validPulseCount"] = s.TotalCounts();
  // Only the real time is written; the reader gives this one value to both the real and the live
  // time.
  spectrum["measurementTime"] = s.realTime;
  spectrum["spectrum"] = s.counts;
  json result;
  if (s.start) {
    result["startTime"] = IsoDateTime(*s.start);
    WallTime end = *s.start;
    // The end is the start plus the real time rounded to whole seconds, so 12.6 s of real time
    // puts the end 13 s after the start.
    end.wallSeconds += static_cast<std::int64_t>(std::llround(s.realTime));
    result["endTime"] = IsoDateTime(end);
  }
  result["energySpectrum"] = std::move(spectrum);
  json root;
  root["schemaVersion"] = "NPESv1";
  root["resultData"] = std::move(result);
  // dump() without an indent gives compact single-line JSON; the newline ends the file.
  return root.dump() + "\n";
}

GammaSpectrum ReadNpes(std::string_view text, const std::string& name) {
  // Messages take the form "name: where: what", where `where` is a dotted path into the document.
  auto fail = [&name](const std::string& where, const std::string& what) -> SpectrumFileError {
    return SpectrumFileError(name + ": " + where + ": " + what);
  };
  // Whitespace-only text gets its own message rather than a JSON parse error.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    throw SpectrumFileError(name + ": the file is empty");
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    // The parser reports a byte offset; LineOf maps it to the line number shown in the message.
    throw SpectrumFileError(name + ": line " + std::to_string(LineOf(text, e.byte)) +
                            ": not valid JSON (" + e.what() + ")");
  }
  if (!root.is_object() || !root.contains("schemaVersion") || !root["schemaVersion"].is_string())
    throw fail("schemaVersion", "missing; not an NPES spectrum file");
  const std::string version = root["schemaVersion"].get<std::string>();
  const json* result = nullptr;
  std::string where;
  if (version == "NPESv1") {
    // `where` starts as the path to resultData and is extended as the reader goes deeper, so each
    // message points at the exact member.
    result = root.contains("resultData") ? &root["resultData"] : nullptr;
    where = "resultData";
  } else if (version == "NPESv2") {
    // Only the first entry of an NPESv2 "data" array is read; any later entries are ignored.
    if (root.contains("data") && root["data"].is_array() && !root["data"].empty() &&
        root["data"][0].contains("resultData"))
      result = &root["data"][0]["resultData"];
    where = "data[0].resultData";
  } else {
    throw fail("schemaVersion", "\"" + version + "\" is not NPESv1 or NPESv2");
  }
  if (!result || !result->is_object()) throw fail(where, "missing");
  if (!result->contains("energySpectrum") || !(*result)["energySpectrum"].is_object())
    throw fail(where + ".energySpectrum", "missing");
  const json& e = (*result)["energySpectrum"];
  where += ".energySpectrum";
  if (!e.contains("spectrum") || !e["spectrum"].is_array())
    throw fail(where + ".spectrum", "missing or not an array");
  const json& counts = e["spectrum"];
  // The size is checked before reserve(), so an oversized array fails before any allocation.
  if (counts.size() > kMaxSpectrumChannels)
    throw fail(where + ".spectrum", std::to_string(counts.size()) + " channels, more than the " +
                                        std::to_string(kMaxSpectrumChannels) + " we read");
  GammaSpectrum s;
  s.counts.reserve(counts.size());
  for (std::size_t c = 0; c < counts.size(); ++c) {
    const json& v = counts[c];
    std::optional<std::uint64_t> n;
    // Unsigned JSON integers are taken as they are. Any other number is turned back into text and
    // must pass ParseCount, the same test the SPE reader applies to its counts.
    if (v.is_number_unsigned())
      n = v.get<std::uint64_t>();
    else if (v.is_number())
      n = ParseCount(ExactNumber(v.get<double>()));
    if (!n)
      throw fail(where + ".spectrum[" + std::to_string(c) + "]",
                 v.dump() + " is not a count (a whole number, 0 or more)");
    s.counts.push_back(*n);
  }
  if (e.contains("numberOfChannels")) {
    const json& n = e["numberOfChannels"];
    // numberOfChannels is optional. When present, it must be an unsigned integer equal to the
    // array length, so a negative or fractional value fails.
    if (!n.is_number_unsigned() || n.get<std::uint64_t>() != counts.size())
      throw fail(where + ".numberOfChannels",
                 n.dump() + " but the spectrum has " + std::to_string(counts.size()) + " channels");
  }
  if (e.contains("measurementTime")) {
    const json& t = e["measurementTime"];
    if (!t.is_number() || t.get<double>() < 0.0)
      throw fail(where + ".measurementTime", t.dump() + " is not a time in seconds");
    // NPES carries a single time, so the live time is set equal to the real time.
    s.realTime = s.liveTime = t.get<double>();
  }
  // An energyCalibration without "coefficients" is ignored, but present coefficients that are not
  // all numbers throw.
  if (e.contains("energyCalibration") && e["energyCalibration"].is_object() &&
      e["energyCalibration"].contains("coefficients")) {
    const json& a = e["energyCalibration"]["coefficients"];
    if (!a.is_array()) throw fail(where + ".energyCalibration.coefficients", "not an array");
    for (const json& v : a) {
      if (!v.is_number())
        throw fail(where + ".energyCalibration.coefficients", v.dump() + " is not a number");
      s.energyCoefficients.push_back(v.get<double>());
    }
    DropUnusableCalibration(s);
  }
  // A startTime that is not a string is ignored silently, and endTime is never read.
  if (result->contains("startTime") && (*result)["startTime"].is_string()) {
    const std::string t = (*result)["startTime"].get<std::string>();
    s.start = ParseIsoDateTime(t);
    if (!s.start)
      throw fail(where.substr(0, where.rfind('.')) + ".startTime",
                 "\"" + t + "\" is not a date and time");
  }
  // deviceData is looked for under data[0] for either schema version. Non-string values are
  // skipped, and each string becomes a remark "key: value".
  if (root.contains("data") && root["data"].is_array() && !root["data"].empty() &&
      root["data"][0].contains("deviceData") && root["data"][0]["deviceData"].is_object()) {
    for (const auto& [key, value] : root["data"][0]["deviceData"].items())
      if (value.is_string()) s.remarks.push_back(key + ": " + value.get<std::string>());
  }
  return s;
}

}  // namespace vx
