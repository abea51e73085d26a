/*
 * Writes and reads the IAEA SPE text format. SpeText emits each "$KEYWORD:" line followed by its
 * value lines, all ending in CRLF. ReadSpe first splits the text into sections keyed by keyword
 * name, each holding the keyword's line number and its trimmed lines. It then interprets DATA
 * (required), MEAS_TIM, DATE_MEA, SPEC_ID and SPEC_REM, and takes the calibration from MCA_CAL or,
 * failing that, ENER_FIT. Every error throws SpectrumFileError naming the file and the line.
 */
#include "io/SpeFile.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace vx {

std::string SpeText(const GammaSpectrum& s) {
  std::string out;
  // Reserves about twelve characters per count line plus room for the header sections.
  out.reserve(12 * s.counts.size() + 512);
  auto line = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  line("$SPEC_ID:");
  // The title line is always written, even when the title is empty.
  line(s.title);
  if (!s.remarks.empty()) {
    line("$SPEC_REM:");
    for (const std::string& r : s.remarks) line(r);
  }
  if (s.start) {
    const std::string iso = IsoDateTime(*s.start);  // YYYY-MM-DDThh:mm:ss...
    line("$DATE_MEA:");
    // Rebuilds mm/dd/yyyy hh:mm:ss from the ISO text by position: characters 5–6 are the month,
    // 8–9 the day, 0–3 the year and 11–18 the time.
    line(iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4) + " " +
         iso.substr(11, 8));
  }
  line("$MEAS_TIM:");
  line(ExactNumber(s.liveTime) + " " + ExactNumber(s.realTime));
  line("$DATA:");
  // The range is "0 N-1" for N channels; an empty spectrum writes "0 0".
  line("0 " + std::to_string(s.counts.empty() ? 0 : s.counts.size() - 1));
  for (std::uint64_t c : s.counts) line(std::to_string(c));
  if (s.Calibrated()) {
    // $ENER_FIT: holds only an offset and a slope, so it is written only for calibrations of at
    // most two coefficients; a lone coefficient gets slope 0.
    if (s.energyCoefficients.size() <= 2) {
      line("$ENER_FIT:");
      line(ExactNumber(s.energyCoefficients[0]) + " " +
           ExactNumber(s.energyCoefficients.size() > 1 ? s.energyCoefficients[1] : 0.0));
    }
    line("$MCA_CAL:");
    line(std::to_string(s.energyCoefficients.size()));
    std::string coefficients;
    for (double a : s.energyCoefficients) coefficients += ExactNumber(a) + " ";
    // The trailing "keV" is where the reader stops taking coefficients.
    line(coefficients + "keV");
  }
  line("$ENDRECORD:");
  return out;
}

namespace {

struct Line {
  std::size_t number;
  std::string_view text;
};

// Removes a trailing CR left by CRLF line ends, together with spaces and tabs on both sides.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.back() == '\r' || t.back() == ' ' || t.back() == '\t'))
    t.remove_suffix(1);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  return t;
}

// Splits on spaces, tabs and commas, with runs of separators collapsed: "1, 2,,3" gives "1", "2",
// "3".
std::vector<std::string_view> Tokens(std::string_view t) {
  std::vector<std::string_view> out;
  std::size_t k = 0;
  while (k < t.size()) {
    while (k < t.size() && (t[k] == ' ' || t[k] == '\t' || t[k] == ',')) ++k;
    const std::size_t first = k;
    while (k < t.size() && t[k] != ' ' && t[k] != '\t' && t[k] != ',') ++k;
    if (k > first) out.push_back(t.substr(first, k - first));
  }
  return out;
}

// "mm/dd/yyyy hh:mm:ss[.f]" or ISO 8601.
std::optional<WallTime> ParseSpeDate(std::string_view t) {
  int mo = 0, d = 0, y = 0, h = 0, mi = 0, sec = 0;
  const std::string text(t);
  int used = 0;
  // %n records how many characters matched. The match must cover the whole text or stop at a '.',
  // so fractional seconds are accepted and dropped.
  if (std::sscanf(text.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%n", &mo, &d, &y, &h, &mi, &sec, &used) ==
          6 &&
      (used == static_cast<int>(text.size()) || text[used] == '.')) {
    // A second of 60 is allowed; the day is only checked to lie in 1..31.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    WallTime w;
    // Wall-clock seconds are DaysFromCivil's day number times 86400 plus the time of day; no time
    // zone is applied.
    w.wallSeconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                    h * 3600 + mi * 60 + sec;
    return w;
  }
  // Text that is not in the slash form is tried as ISO 8601.
  return ParseIsoDateTime(t);
}

}  // namespace

GammaSpectrum ReadSpe(std::string_view text, const std::string& name) {
  auto fail = [&name](std::size_t line, const std::string& what) -> SpectrumFileError {
    return SpectrumFileError(name + ": line " + std::to_string(line) + ": " + what);
  };
  // Maps a keyword (without '$' and the trailing colon) to the line number of the keyword and the
  // lines that follow it.
  std::map<std::string, std::pair<std::size_t, std::vector<Line>>> sections;
  std::vector<Line>* current = nullptr;
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    // Moves past the '\n'; a last line without a newline ends at text.size().
    pos = end + 1;
    ++number;
    if (!line.empty() && line.front() == '$') {
      std::string key(line.substr(1));
      if (!key.empty() && key.back() == ':') key.pop_back();
      // A repeated keyword throws instead of merging or replacing the earlier section.
      if (sections.count(key)) throw fail(number, "$" + key + ": appears twice");
      current = &sections[key].second;
      sections[key].first = number;
    } else if (current) {
      current->push_back({number, line});
    } else if (!line.empty()) {
      // Non-blank text before any keyword means the text is not SPE.
      throw fail(number, "text before the first $ keyword; not an SPE file");
    }
  }
  // Whitespace-only text passes the loop without error and is rejected here.
  if (number == 0 || text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    throw SpectrumFileError(name + ": the file is empty");
  const auto data = sections.find("DATA");
  // A missing $DATA: section is reported at the file's last line.
  if (data == sections.end()) throw fail(number, "no $DATA: section");

  GammaSpectrum s;
  // $DATA: first and last channel, then the counts.
  {
    const auto& [keyLine, lines] = data->second;
    std::size_t k = 0;
    while (k < lines.size() && lines[k].text.empty()) ++k;
    if (k == lines.size()) throw fail(keyLine, "$DATA: no channel range");
    const auto range = Tokens(lines[k].text);
    // The range line must be exactly two counts.
    const auto first = range.size() == 2 ? ParseCount(range[0]) : std::nullopt;
    const auto last = range.size() == 2 ? ParseCount(range[1]) : std::nullopt;
    if (!first || !last || *last < *first)
      throw fail(lines[k].number, "$DATA: \"" + std::string(lines[k].text) +
                                      "\" is not a channel range \"first last\"");
    // The vector holds channels 0..last, so last must be below the limit.
    if (*last >= kMaxSpectrumChannels)
      throw fail(lines[k].number, "$DATA: " + std::to_string(*last + 1) +
                                      " channels, more than the " +
                                      std::to_string(kMaxSpectrumChannels) + " we read");
    const std::size_t declared = *last - *first + 1;
    // Channels below `first` are filled with zeros, so vector index equals channel: the range "5
    // 9" gives five zeros, then five counts, ten channels in all.
    s.counts.assign(*first, 0);
    for (++k; k < lines.size(); ++k) {
      for (std::string_view token : Tokens(lines[k].text)) {
        const auto n = ParseCount(token);
        if (!n)
          throw fail(lines[k].number, "$DATA: \"" + std::string(token) +
                                          "\" is not a count (a whole number, 0 or more)");
        // Checked before each push, so the first surplus count throws at its own line.
        if (s.counts.size() - *first == declared)
          throw fail(lines[k].number, "$DATA: more counts than the " + std::to_string(declared) +
                                          " channels declared (" + std::to_string(*first) + ".." +
                                          std::to_string(*last) + ")");
        s.counts.push_back(*n);
      }
    }
    // A short list is reported at the section's last line: the range "0 9" followed by 8 counts
    // says 10 declared but 8 follow.
    if (s.counts.size() - *first != declared)
      throw fail(lines.back().number,
                 "$DATA: declares " + std::to_string(declared) + " channels (" +
                     std::to_string(*first) + ".." + std::to_string(*last) + ") but " +
                     std::to_string(s.counts.size() - *first) + " counts follow");
  }
  if (const auto it = sections.find("MEAS_TIM"); it != sections.end()) {
    const auto& lines = it->second.second;
    const auto t = lines.empty() ? std::vector<std::string_view>{} : Tokens(lines.front().text);
    const auto live = t.size() >= 1 ? ParseNumber(t[0]) : std::nullopt;
    // A single value serves as both times: "300" gives live 300 and real 300.
    const auto real = t.size() >= 2 ? ParseNumber(t[1]) : live;
    if (!live || !real || *live < 0.0 || *real < 0.0)
      throw fail(lines.empty() ? it->second.first : lines.front().number,
                 "$MEAS_TIM: needs the live and the real time in seconds");
    s.liveTime = *live;
    s.realTime = *real;
  }
  if (const auto it = sections.find("DATE_MEA");
      it != sections.end() && !it->second.second.empty()) {
    const Line& l = it->second.second.front();
    s.start = ParseSpeDate(l.text);
    if (!s.start) throw fail(l.number, "$DATE_MEA: \"" + std::string(l.text) + "\" is not a date");
  }
  if (const auto it = sections.find("SPEC_ID"); it != sections.end() && !it->second.second.empty())
    s.title = std::string(it->second.second.front().text);
  if (const auto it = sections.find("SPEC_REM"); it != sections.end())
    for (const Line& l : it->second.second)
      if (!l.text.empty()) s.remarks.emplace_back(l.text);

  // Calibration: $MCA_CAL: ("n" then n coefficients and a unit), else $ENER_FIT:.
  auto coefficients = [&](const std::string& key, bool countLine) -> std::vector<double> {
    const auto it = sections.find(key);
    if (it == sections.end()) return {};
    std::vector<std::string_view> t;
    std::size_t where = it->second.first;
    for (const Line& l : it->second.second) {
      for (auto token : Tokens(l.text)) t.push_back(token);
      if (!l.text.empty()) where = l.number;
    }
    std::size_t wanted = 0;
    if (countLine && t.size() >= 2) {
      // The count line is a lone whole number before the coefficients.
      const auto n = ParseCount(t[0]);
      // A count line is accepted only when it is 1..10, has no '.', and enough tokens follow it.
      // "3 0 1.5 0.001 keV" wants 3 coefficients, while "2.0" would be read as a coefficient
      // instead.
      if (n && *n >= 1 && *n <= 10 && t.size() >= *n + 1 &&
          t[0].find('.') == std::string_view::npos) {
        wanted = *n;
        t.erase(t.begin());
      }
    }
    std::vector<double> a;
    for (auto token : t) {
      const auto v = ParseNumber(token);
      if (!v) {
        // The first non-number ends the list as the unit, but if no coefficient has been read yet
        // it throws.
        if (a.empty())
          throw fail(where, "$" + key + ": \"" + std::string(token) + "\" is not a number");
        break;  // the unit after the coefficients
      }
      a.push_back(*v);
      // Once the declared number of coefficients has been read, any remaining tokens are ignored.
      if (wanted && a.size() == wanted) break;
    }
    if (wanted && a.size() != wanted)
      throw fail(where, "$" + key + ": " + std::to_string(wanted) + " coefficients declared, " +
                            std::to_string(a.size()) + " given");
    return a;
  };
  // $MCA_CAL: takes precedence; $ENER_FIT: is tried only when MCA_CAL is absent or its
  // coefficients are dropped.
  s.energyCoefficients = coefficients("MCA_CAL", true);
  DropUnusableCalibration(s);
  if (!s.Calibrated()) {
    s.energyCoefficients = coefficients("ENER_FIT", false);
    DropUnusableCalibration(s);
  }
  return s;
}

}  // namespace vx
