#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// One item of the isotope list read as gamma lines: the nuclide's name, then
// one or more energies in keV separated by blanks, optionally followed by the
// unit "keV" ("Cs-137 661.66 keV", "Ra-226 186.21 241.99 295.22 keV").
struct IsotopeItem {
  std::string Nuclide;
  std::vector<std::string> EnergyTexts;  // as written, for the pick lists
  std::vector<double> Energies;          // keV, same order
};

// Empty when the item does not have that form (no energy, a word where an
// energy belongs, an energy that is not above 0); such an item stays in the
// list but offers no line.
std::optional<IsotopeItem> ParseIsotopeItem(std::string_view item);

// A nuclide with the lines of all items that name it, each energy once, in
// the order of the list.
struct Nuclide {
  std::string Name;
  std::vector<double> Energies;
  std::vector<std::string> EnergyTexts;
};
std::vector<Nuclide> NuclidesOf(const std::vector<std::string>& items);

// One gamma line to pick an energy from: "Cs-137 661.66 keV".
struct IsotopeLine {
  std::string Nuclide;
  double Energy = 0.0;
  std::string EnergyText;
  std::string Text;
};
// Every line of every nuclide once, by rising energy (list order among equals).
std::vector<IsotopeLine> IsotopeLinesOf(const std::vector<std::string>& items);

}  // namespace vx
