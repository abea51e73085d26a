/*
 * Reads isotope list items as gamma lines. ParseIsotopeItem splits one item into a name and its
 * energies. NuclidesOf merges items with the same name into one nuclide that holds each energy
 * once. IsotopeLinesOf flattens those nuclides into one pick list sorted by energy.
 */
#include "analysis/IsotopeLines.h"

#include <algorithm>
#include <cmath>

#include "io/TextConvert.h"

namespace vx {
namespace {

// Splits on spaces and tabs only; runs of blanks yield no empty words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

bool IsKeV(std::string_view word) {
  if (word.size() != 3) return false;
  return (word[0] == 'k' || word[0] == 'K') && (word[1] == 'e' || word[1] == 'E') &&
         (word[2] == 'v' || word[2] == 'V');
}

}  // namespace

std::optional<IsotopeItem> ParseIsotopeItem(std::string_view item) {
  std::vector<std::string_view> words = Words(item);
  // Only one trailing unit word is dropped, in any letter case: "Cs-137 661.66 keV" leaves two
  // words, while "Cs-137 keV" leaves one and fails the next test.
  if (!words.empty() && IsKeV(words.back())) words.pop_back();
  if (words.size() < 2) return std::nullopt;
  IsotopeItem out;
  out.Nuclide = std::string(words[0]);
  for (std::size_t k = 1; k < words.size(); ++k) {
    const std::optional<double> e = ParseFloat(words[k], '.');
    // The negated comparison also rejects NaN, and one bad energy discards the whole item.
    if (!e || !(*e > 0.0) || !std::isfinite(*e)) return std::nullopt;
    out.EnergyTexts.emplace_back(words[k]);
    out.Energies.push_back(*e);
  }
  return out;
}

std::vector<Nuclide> NuclidesOf(const std::vector<std::string>& items) {
  std::vector<Nuclide> out;
  for (const std::string& line : items) {
    const std::optional<IsotopeItem> item = ParseIsotopeItem(line);
    if (!item) continue;
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const Nuclide& n) { return n.Name == item->Nuclide; });
    if (it == out.end()) {
      out.push_back(Nuclide{item->Nuclide, {}, {}});
      it = out.end() - 1;
    }
    for (std::size_t k = 0; k < item->Energies.size(); ++k) {
      // Duplicates are found by exact equality of the parsed values, so the first spelling of an
      // energy is the one kept.
      if (std::find(it->Energies.begin(), it->Energies.end(), item->Energies[k]) !=
          it->Energies.end())
        continue;
      it->Energies.push_back(item->Energies[k]);
      it->EnergyTexts.push_back(item->EnergyTexts[k]);
    }
  }
  return out;
}

std::vector<IsotopeLine> IsotopeLinesOf(const std::vector<std::string>& items) {
  std::vector<IsotopeLine> out;
  for (const Nuclide& n : NuclidesOf(items)) {
    for (std::size_t k = 0; k < n.Energies.size(); ++k) {
      // The text always ends in " keV", whether or not the item wrote the unit.
      out.push_back(IsotopeLine{n.Name, n.Energies[k], n.EnergyTexts[k],
                                n.Name + " " + n.EnergyTexts[k] + " keV"});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const IsotopeLine& a, const IsotopeLine& b) { return a.Energy < b.Energy; });
  return out;
}

}  // namespace vx
