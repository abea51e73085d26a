/*
 * Tests for the isotope list. ParseIsotopeItem reads an item such as "Cs-137 661.66 keV" into a
 * nuclide name and one or more positive energies written with a point. NuclidesOf groups items by
 * name in order of first appearance and keeps each energy once. IsotopeLinesOf flattens everything
 * into one line per energy, sorted by rising energy. The last test checks that every item of the
 * shipped isotopes.ini parses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/IsotopeLines.h"
#include "analysis/IsotopeList.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using Strings = std::vector<std::string>;
using Doubles = std::vector<double>;

TEST(ParseIsotopeItem, OneOrSeveralLinesWithOrWithoutTheUnit) {
  struct Case {
    const char* item;
    bool ok;
    const char* nuclide;
    Strings texts;
    Doubles energies;
  };
  // Whitespace may include tabs and padding, and the unit is optional, matched without regard to
  // case, but only keV. An item fails with no energy, a comma, another unit, or an energy of zero
  // or below.
  const Case cases[] = {
      {"Cs-137 661.66 keV", true, "Cs-137", {"661.66"}, {661.66}},
      {"Cs-137 661.7", true, "Cs-137", {"661.7"}, {661.7}},
      {"Co-60 1173.23 1332.49 keV", true, "Co-60", {"1173.23", "1332.49"}, {1173.23, 1332.49}},
      {"  Ra-226\t186.21   609.31 KEV ", true, "Ra-226", {"186.21", "609.31"}, {186.21, 609.31}},
      {"Cs-137", false, "", {}, {}},
      {"Cs-137 keV", false, "", {}, {}},
      {"Cs-137 661,66 keV", false, "", {}, {}},  // the list's numbers take a point
      {"Cs-137 661.66 MeV", false, "", {}, {}},
      {"Cs-137 0 keV", false, "", {}, {}},
      {"Cs-137 -5 keV", false, "", {}, {}},
      {"", false, "", {}, {}},
  };
  for (const Case& k : cases) {
    const auto got = ParseIsotopeItem(k.item);
    ASSERT_EQ(got.has_value(), k.ok) << k.item;
    if (!got) continue;
    EXPECT_EQ(got->Nuclide, k.nuclide);
    EXPECT_EQ(got->EnergyTexts, k.texts);
    EXPECT_EQ(got->Energies, k.energies);
  }
}

TEST(NuclidesOf, GroupsItemsByNameWithEachEnergyOnce) {
  // The bad item is skipped, and the second 186.21 for Ra-226 is dropped.
  const Strings items{"Co-57 14.41 keV", "Ra-226 186.21 keV", "Co-57 122.06 keV", "bad item",
                      "Ra-226 186.21 609.31 keV"};
  const std::vector<Nuclide> got = NuclidesOf(items);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Name, "Co-57");
  EXPECT_EQ(got[0].Energies, (Doubles{14.41, 122.06}));
  EXPECT_EQ(got[1].Name, "Ra-226");
  EXPECT_EQ(got[1].EnergyTexts, (Strings{"186.21", "609.31"}));
}

TEST(IsotopeLinesOf, EveryLineOnceByRisingEnergy) {
  // Energies listed out of order within one item are still sorted, and the duplicate Ra-226 186.21
  // appears once.
  const Strings items{"Cs-137 661.66 keV", "Ra-226 609.31 186.21 keV", "Am-241 59.54 keV",
                      "Ra-226 186.21 keV"};
  Strings texts;
  for (const IsotopeLine& l : IsotopeLinesOf(items)) texts.push_back(l.Text);
  EXPECT_EQ(texts, (Strings{"Am-241 59.54 keV", "Ra-226 186.21 keV", "Ra-226 609.31 keV",
                            "Cs-137 661.66 keV"}));
}

TEST(IsotopeLinesOf, ShippedListHasItsChainsAndEveryItemGivesLines) {
  // The list file is read from the source tree given by VELANTRIX_SOURCE_DIR.
  const Strings items = LoadIsotopeList(std::string(VELANTRIX_SOURCE_DIR) + "/isotopes.ini");
  for (const std::string& item : items) EXPECT_TRUE(ParseIsotopeItem(item).has_value()) << item;
  const std::vector<Nuclide> nuclides = NuclidesOf(items);
  auto find = [&](const char* name) {
    return std::find_if(nuclides.begin(), nuclides.end(),
                        [&](const Nuclide& n) { return n.Name == name; });
  };
  const auto thorium = find("Th-232");
  ASSERT_NE(thorium, nuclides.end());
  EXPECT_GE(thorium->Energies.size(), 5u);
  // Exact matching works because the parsed text and the literal round to the same double.
  EXPECT_NE(std::find(thorium->Energies.begin(), thorium->Energies.end(), 2614.51),
            thorium->Energies.end());
  const auto radium = find("Ra-226");
  ASSERT_NE(radium, nuclides.end());
  EXPECT_NE(std::find(radium->Energies.begin(), radium->Energies.end(), 609.31),
            radium->Energies.end());
}

}  // namespace
}  // namespace vx
