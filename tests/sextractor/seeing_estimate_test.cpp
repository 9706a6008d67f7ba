// The stars' width from the first SExtractor pass: twice the median
// half-light radius of the brighter clean sources.
#include "sextractor/seeing_estimate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vellumar {
namespace {

struct Source {
  double flux;
  double radius;
  int flags;
};

// A catalogue as SExtractor writes it with seeing.param (ASCII_HEAD).
std::vector<std::string> catalogue(const std::vector<Source>& sources,
                                   std::vector<std::string> names = {"FLUX_AUTO", "FLUX_RADIUS", "FLAGS"}) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < names.size(); ++i) {
    char line[100];
    std::snprintf(line, sizeof line, "#   %zu %-22s Some description  [pixel]", i + 1, names[i].c_str());
    lines.push_back(line);
  }
  for (const Source& s : sources) {
    char line[100];
    std::snprintf(line, sizeof line, "  %12.4f %10.3f %3d", s.flux, s.radius, s.flags);
    lines.push_back(line);
  }
  return lines;
}

TEST(SeeingFromCatalogue, IsTwiceTheMedianRadiusOfTheBrighterCleanHalf) {
  // Ten clean stars of radius 1.5 to 1.9 (brightest widest), faint noise
  // with small radii, a saturated star and a blend with large ones.
  std::vector<Source> sources;
  for (int i = 0; i < 10; ++i) sources.push_back({10000.0 - 500 * i, 1.9 - 0.04 * i, 0});
  for (int i = 0; i < 10; ++i) sources.push_back({50.0 + i, 0.6, 0});
  sources.push_back({900000, 6.0, 4});
  sources.push_back({20000, 5.0, 2});
  // The brighter half of the 20 clean ones: radii 1.9 .. 1.54, median 1.72.
  std::optional<double> fwhm = seeingFromCatalogue(catalogue(sources));
  ASSERT_TRUE(fwhm.has_value());
  EXPECT_NEAR(*fwhm, 2 * 1.72, 1e-9);
}

TEST(SeeingFromCatalogue, FindsItsColumnsByName) {
  std::vector<std::string> lines = catalogue({}, {"FLAGS", "FLUX_AUTO", "FLUX_RADIUS"});
  for (int i = 0; i < 6; ++i) lines.push_back("  0  " + std::to_string(1000 + i) + "  3.5");
  EXPECT_EQ(seeingFromCatalogue(lines), 7.0);
}

TEST(SeeingFromCatalogue, GivesNothingWithoutEnoughCleanStarsOrItsColumns) {
  std::vector<Source> four(4, Source{1000, 1.5, 0});
  EXPECT_EQ(seeingFromCatalogue(catalogue(four)), std::nullopt);
  std::vector<Source> flagged(10, Source{1000, 1.5, 1});
  EXPECT_EQ(seeingFromCatalogue(catalogue(flagged)), std::nullopt);
  std::vector<Source> noRadius(10, Source{1000, 0.0, 0});
  EXPECT_EQ(seeingFromCatalogue(catalogue(noRadius)), std::nullopt);
  std::vector<Source> plenty(10, Source{1000, 1.5, 0});
  EXPECT_EQ(seeingFromCatalogue(catalogue(plenty, {"FLUX_AUTO", "FWHM_IMAGE", "FLAGS"})), std::nullopt);
  EXPECT_EQ(seeingFromCatalogue({"garbage", "  1 2 3"}), std::nullopt);
  EXPECT_EQ(seeingFromCatalogue({}), std::nullopt);
}

TEST(SeeingColumnsNamed, TellsTooFewStarsFromAParameterFileWithoutTheColumns) {
  EXPECT_TRUE(seeingColumnsNamed(catalogue({})));
  EXPECT_TRUE(seeingColumnsNamed(catalogue({}, {"FLAGS", "X_IMAGE", "FLUX_RADIUS", "FLUX_AUTO"})));
  EXPECT_FALSE(seeingColumnsNamed(catalogue({}, {"FLUX_AUTO", "FWHM_IMAGE", "FLAGS"})));
  EXPECT_FALSE(seeingColumnsNamed({"garbage", "  1 2 3"}));
  EXPECT_FALSE(seeingColumnsNamed({}));
}

}  // namespace
}  // namespace vellumar
