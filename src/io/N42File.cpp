/*
 * Writes and reads spectra as N42 XML through pugixml. N42Text builds a RadInstrumentData document
 * holding the remarks, an optional energy calibration and one measurement. That measurement holds
 * the gamma spectrum and, when present, a Mossbauer spectrum tagged by its id; StringWriter
 * collects the serialized result. ReadN42 hands the text to N42Reader, which picks Read2012 or
 * ReadOlder by the root element. Both readers match names by local name through Child, Descendant
 * and Attribute, and turn bad content into a SpectrumFileError naming the element and its line.
 */
#include "io/N42File.h"

#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <random>
#include <sstream>

#ifndef VELANTRIX_VERSION
#define VELANTRIX_VERSION "unknown"
#endif

namespace vx {

namespace {

constexpr const char* kN42Namespace = "http://physics.nist.gov/N42/2011/N42";
// This id marks the Mossbauer spectrum so that Read2012 does not take it for the gamma spectrum.
constexpr const char* kMossbauerId = "MossbauerSpectrum";
// Prefix of the remark that carries the title; Read2012 turns the first such remark back into the
// title.
const std::string kTitle = "Title: ";

// Counts separated by single spaces, the form ChannelData holds.
std::string CountsText(const std::vector<std::uint64_t>& counts) {
  std::string out;
  out.reserve(8 * counts.size());
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (c) out += ' ';
    out += std::to_string(counts[c]);
  }
  return out;
}

// Every N42 document carries its own identifier: a random (version 4) UUID.
std::string RandomUuid() {
  std::random_device device;
  // Two 32-bit draws from random_device seed a 64-bit Mersenne Twister, and its next two outputs
  // supply the 128 bits.
  std::mt19937_64 bits((static_cast<std::uint64_t>(device()) << 32) ^ device());
  // Bits 12 to 15 of hi become the version nibble 4, the first digit of the third group. The top
  // two bits of lo become the variant bits 10, so the fourth group starts with 8, 9, a or b.
  const std::uint64_t hi = (bits() & ~0xF000ULL) | 0x4000ULL;
  const std::uint64_t lo = (bits() & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48),
                static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
  return text;
}

// Gathers pugixml's serialized output into one string.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, std::size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

std::string N42Text(const GammaSpectrum& s) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = doc.append_child("RadInstrumentData");
  root.append_attribute("xmlns") = kN42Namespace;
  root.append_attribute("n42DocUUID") = RandomUuid().c_str();

  auto info = root.append_child("RadInstrumentInformation");
  info.append_attribute("id") = "InstrumentInformation";
  // Remarks go into the instrument information, which Read2012 reads back as remarks.
  for (const std::string& r : s.remarks) info.append_child("Remark").text() = r.c_str();
  info.append_child("RadInstrumentManufacturerName").text() = "unknown";
  info.append_child("RadInstrumentModelName").text() = "sound-card spectrometer";
  info.append_child("RadInstrumentClassCode").text() = "Other";
  auto version = info.append_child("RadInstrumentVersion");
  version.append_child("RadInstrumentComponentName").text() = "Software";
  version.append_child("RadInstrumentComponentVersion").text() = "Velantrix " VELANTRIX_VERSION;
  auto detector = root.append_child("RadDetectorInformation");
  detector.append_attribute("id") = "Detector";
  detector.append_child("RadDetectorCategoryCode").text() = "Gamma";
  detector.append_child("RadDetectorKindCode").text() = "Other";
  // Only a calibrated spectrum gets an EnergyCalibration, and only then does the spectrum refer to
  // it by id.
  if (s.Calibrated()) {
    auto cal = root.append_child("EnergyCalibration");
    cal.append_attribute("id") = "EnergyCalibration";
    std::string a;
    for (double v : s.energyCoefficients) a += (a.empty() ? "" : " ") + ExactNumber(v);
    cal.append_child("CoefficientValues").text() = a.c_str();
  }
  auto m = root.append_child("RadMeasurement");
  m.append_attribute("id") = "Measurement";
  m.append_child("MeasurementClassCode").text() = "Foreground";
  // StartDateTime is required; an unknown start is written as the epoch.
  m.append_child("StartDateTime").text() = IsoDateTime(s.start.value_or(WallTime{0, 0})).c_str();
  m.append_child("RealTimeDuration").text() = IsoDuration(s.realTime).c_str();
  auto spectrum = m.append_child("Spectrum");
  spectrum.append_attribute("id") = "GammaSpectrum";
  spectrum.append_attribute("radDetectorInformationReference") = "Detector";
  if (s.Calibrated()) spectrum.append_attribute("energyCalibrationReference") = "EnergyCalibration";
  // The title is stored as a Remark with the kTitle prefix, since the spectrum has no title
  // element of its own.
  if (!s.title.empty()) spectrum.append_child("Remark").text() = (kTitle + s.title).c_str();
  spectrum.append_child("LiveTimeDuration").text() = IsoDuration(s.liveTime).c_str();
  spectrum.append_child("ChannelData").text() = CountsText(s.counts).c_str();
  if (!s.mossbauer.empty()) {
    auto moss = m.append_child("Spectrum");
    moss.append_attribute("id") = kMossbauerId;
    moss.append_attribute("radDetectorInformationReference") = "Detector";
    moss.append_child("Remark").text() =
        "Mossbauer spectrum: counts in the activity window per velocity channel, folded";
    // The Mossbauer spectrum is given the gamma spectrum's live time.
    moss.append_child("LiveTimeDuration").text() = IsoDuration(s.liveTime).c_str();
    moss.append_child("ChannelData").text() = CountsText(s.mossbauer).c_str();
  }
  StringWriter w;
  doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
  return w.out;
}

namespace {

// Local names: namespace prefixes are ignored, as files use several.
const char* LocalName(const pugi::xml_node& n) {
  // Returns everything after the last colon, so "n42:Spectrum" and "Spectrum" both give
  // "Spectrum".
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Returns the first direct element child with that local name, or a null node, which tests false.
pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node c : parent.children())
    if (c.type() == pugi::node_element && std::strcmp(LocalName(c), name) == 0) return c;
  return {};
}

// Searches depth-first in document order, so a child's whole subtree is searched before its next
// sibling.
pugi::xml_node Descendant(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node c : parent.children()) {
    if (c.type() != pugi::node_element) continue;
    if (std::strcmp(LocalName(c), name) == 0) return c;
    if (pugi::xml_node d = Descendant(c, name)) return d;
  }
  return {};
}

const char* Attribute(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_attribute a : n.attributes()) {
    const char* an = a.name();
    const char* colon = std::strrchr(an, ':');
    if (std::strcmp(colon ? colon + 1 : an, name) == 0) return a.value();
  }
  // A missing attribute gives the empty string, so callers cannot tell it apart from an empty
  // value.
  return "";
}

class N42Reader {
 public:
  N42Reader(std::string_view text, const std::string& name) : text_(text), name_(name) {}

  // Returns the error for the caller to throw. offset_debug gives the node's byte offset, which
  // LineOf turns into a line number.
  SpectrumFileError Fail(const pugi::xml_node& n, const std::string& what) const {
    return SpectrumFileError(
        name_ + ": element " + LocalName(n) + " (line " +
        std::to_string(LineOf(text_, static_cast<std::size_t>(n.offset_debug()))) + "): " + what);
  }

  std::vector<std::uint64_t> Counts(const pugi::xml_node& data) const {
    // A missing attribute is empty, so joining both spellings yields whichever one is present.
    const std::string compression =
        std::string(Attribute(data, "compressionCode")) + Attribute(data, "Compression");
    const bool countedZeroes = compression == "CountedZeroes";
    std::istringstream in(data.child_value());
    std::vector<std::uint64_t> counts;
    std::string token;
    while (in >> token) {
      const auto n = ParseCount(token);
      if (!n) throw Fail(data, "\"" + token + "\" is not a count (a whole number, 0 or more)");
      // Under CountedZeroes, a 0 is followed by the number of zeros it stands for: "5 0 3 7" gives
      // 5, 0, 0, 0, 7.
      if (countedZeroes && *n == 0) {
        if (!(in >> token)) throw Fail(data, "CountedZeroes: a 0 without its number of zeroes");
        const auto zeroes = ParseCount(token);
        // A run longer than kMaxSpectrumChannels is rejected before insert, so no oversized run is
        // allocated.
        if (!zeroes || *zeroes > kMaxSpectrumChannels)
          throw Fail(data, "CountedZeroes: \"" + token + "\" is not a number of zeroes");
        counts.insert(counts.end(), *zeroes, 0);
      } else {
        counts.push_back(*n);
      }
      // This is checked after each token, so the vector grows at most one run past the limit
      // before the error.
      if (counts.size() > kMaxSpectrumChannels)
        throw Fail(data, "more than " + std::to_string(kMaxSpectrumChannels) +
                             " channels, more than we read");
    }
    // A ChannelData with no tokens is an error.
    if (counts.empty()) throw Fail(data, "no counts");
    return counts;
  }

  double Duration(const pugi::xml_node& n) const {
    const auto d = ParseIsoDuration(n.child_value());
    if (!d) throw Fail(n, "\"" + std::string(n.child_value()) + "\" is not a duration (PTnS)");
    return *d;
  }

  WallTime DateTime(const pugi::xml_node& n) const {
    const auto t = ParseIsoDateTime(n.child_value());
    if (!t) throw Fail(n, "\"" + std::string(n.child_value()) + "\" is not a date and time");
    return *t;
  }

  // Unlike Counts, this accepts an empty list, which gives no coefficients.
  std::vector<double> Coefficients(const pugi::xml_node& n) const {
    std::istringstream in(n.child_value());
    std::vector<double> a;
    std::string token;
    while (in >> token) {
      const auto v = ParseNumber(token);
      if (!v) throw Fail(n, "\"" + token + "\" is not a number");
      a.push_back(*v);
    }
    return a;
  }

  GammaSpectrum Read() {
    // Empty or whitespace-only text gets its own message instead of a parser error.
    if (text_.find_first_not_of(" \t\r\n") == std::string_view::npos)
      throw SpectrumFileError(name_ + ": the file is empty");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text_.data(), text_.size());
    if (!parsed)
      throw SpectrumFileError(
          name_ + ": line " +
          std::to_string(LineOf(text_, static_cast<std::size_t>(parsed.offset))) +
          ": not well-formed XML (" + parsed.description() + ")");
    const pugi::xml_node root = doc.document_element();
    const std::string rootName = LocalName(root);
    if (rootName == "RadInstrumentData") return Read2012(root);
    // The older schemas' root may be N42InstrumentData or a bare Measurement.
    if (rootName == "N42InstrumentData" || rootName == "Measurement") return ReadOlder(root);
    throw Fail(root, "not an N42 document (RadInstrumentData or N42InstrumentData expected)");
  }

  GammaSpectrum Read2012(const pugi::xml_node& root) const {
    GammaSpectrum s;
    pugi::xml_node measurement, spectrum;
    // Takes the first RadMeasurement that holds a Spectrum with ChannelData other than the
    // Mossbauer one, and within it the first such Spectrum.
    for (pugi::xml_node m : root.children()) {
      if (std::strcmp(LocalName(m), "RadMeasurement") != 0) continue;
      for (pugi::xml_node sp : m.children()) {
        if (std::strcmp(LocalName(sp), "Spectrum") == 0 && Child(sp, "ChannelData") &&
            std::strcmp(Attribute(sp, "id"), kMossbauerId) != 0) {
          spectrum = sp;
          break;
        }
      }
      if (spectrum) {
        measurement = m;
        break;
      }
    }
    if (!spectrum) throw Fail(root, "no RadMeasurement with a Spectrum and its ChannelData");
    s.counts = Counts(Child(spectrum, "ChannelData"));
    // The Mossbauer spectrum is looked for only in the chosen measurement; when several match, the
    // last one is kept.
    for (pugi::xml_node sp : measurement.children())
      if (std::strcmp(Attribute(sp, "id"), kMossbauerId) == 0 && Child(sp, "ChannelData"))
        s.mossbauer = Counts(Child(sp, "ChannelData"));
    if (pugi::xml_node t = Child(measurement, "RealTimeDuration")) s.realTime = Duration(t);
    // Without its own live time the spectrum gets the real time as its live time.
    if (pugi::xml_node t = Child(spectrum, "LiveTimeDuration"))
      s.liveTime = Duration(t);
    else
      s.liveTime = s.realTime;
    if (pugi::xml_node t = Child(measurement, "StartDateTime")) s.start = DateTime(t);

    // The spectrum's calibration by reference, or the document's only one.
    const std::string reference = Attribute(spectrum, "energyCalibrationReference");
    pugi::xml_node calibration;
    int calibrations = 0;
    for (pugi::xml_node c : root.children()) {
      if (std::strcmp(LocalName(c), "EnergyCalibration") != 0) continue;
      ++calibrations;
      // With a reference, the EnergyCalibration whose id matches is used, the last one if several
      // match. Without a reference, the first one is kept for now.
      if (!reference.empty() && reference == Attribute(c, "id")) calibration = c;
      if (reference.empty() && calibrations == 1) calibration = c;
    }
    if (!reference.empty() && !calibration)
      throw Fail(spectrum,
                 "energyCalibrationReference \"" + reference + "\" names no EnergyCalibration");
    // Without a reference, a calibration is used only when the document has exactly one.
    if (reference.empty() && calibrations > 1) calibration = {};
    if (calibration) {
      if (pugi::xml_node a = Child(calibration, "CoefficientValues"))
        s.energyCoefficients = Coefficients(a);
      DropUnusableCalibration(s);
    }
    // Instrument remarks are added first, then the spectrum's own remarks.
    if (pugi::xml_node info = Child(root, "RadInstrumentInformation")) {
      for (pugi::xml_node r : info.children()) {
        const std::string n = LocalName(r);
        if (n == "Remark") s.remarks.emplace_back(r.child_value());
      }
    }
    for (pugi::xml_node r : spectrum.children()) {
      if (std::strcmp(LocalName(r), "Remark") != 0) continue;
      const std::string text = r.child_value();
      // rfind at position 0 is a prefix test. Only the first title remark becomes the title; later
      // ones stay remarks.
      if (text.rfind(kTitle, 0) == 0 && s.title.empty())
        s.title = text.substr(kTitle.size());
      else
        s.remarks.push_back(text);
    }
    return s;
  }

  GammaSpectrum ReadOlder(const pugi::xml_node& root) const {
    GammaSpectrum s;
    pugi::xml_node spectrum =
        std::strcmp(LocalName(root), "Spectrum") == 0 ? root : Descendant(root, "Spectrum");
    while (spectrum && !Child(spectrum, "ChannelData")) spectrum = spectrum.next_sibling();
    if (!spectrum || !Child(spectrum, "ChannelData"))
      throw Fail(root, "no Spectrum with ChannelData");
    s.counts = Counts(Child(spectrum, "ChannelData"));
    // Times sit in the Spectrum or in the Measurement above it.
    auto find = [&spectrum](const char* name) {
      for (pugi::xml_node n = spectrum; n; n = n.parent())
        if (pugi::xml_node c = Child(n, name)) return c;
      return pugi::xml_node{};
    };
    if (pugi::xml_node t = find("RealTime")) s.realTime = Duration(t);
    if (pugi::xml_node t = find("LiveTime"))
      s.liveTime = Duration(t);
    else
      s.liveTime = s.realTime;
    if (pugi::xml_node t = find("StartTime")) s.start = DateTime(t);
    for (pugi::xml_node c : spectrum.children()) {
      if (std::strcmp(LocalName(c), "Calibration") != 0) continue;
      const std::string type = Attribute(c, "Type");
      // A Calibration with no Type counts as an energy calibration.
      if (!type.empty() && type != "Energy") continue;
      if (pugi::xml_node a = Descendant(c, "Coefficients")) s.energyCoefficients = Coefficients(a);
      DropUnusableCalibration(s);
      // Only the first energy Calibration is read, even when it has no Coefficients.
      break;
    }
    // Remarks are the first Remark found depth-first plus the Remark siblings that follow it.
    for (pugi::xml_node r = Descendant(root, "Remark"); r; r = r.next_sibling())
      if (std::strcmp(LocalName(r), "Remark") == 0) s.remarks.emplace_back(r.child_value());
    return s;
  }

 private:
  // Both refer to the caller's text and name. The reader is created and used within one ReadN42
  // call, while both are alive.
  std::string_view text_;
  const std::string& name_;
};

}  // namespace

GammaSpectrum ReadN42(std::string_view text, const std::string& name) {
  return N42Reader(text, name).Read();
}

}  // namespace vx
