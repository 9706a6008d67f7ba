// The header cards of written images: which cards carry over, which form
// the plate solution, and a plate solution mirrored to reversed rows, checked
// against wcslib's own reading of both headers.
#include <gtest/gtest.h>

#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <cmath>
#include <string>
#include <vector>

#include "fits/header_editing.h"
#include "support/fits_writer.h"

namespace vellumar {
namespace {

using testing::card;

TEST(HeaderEditing, PlateSolutionKeywordsAreToldApart) {
  for (const char* keyword : {"CTYPE1", "CTYPE2A", "CD1_2", "PC2_1", "CDELT2", "CROTA2", "PV2_10", "A_ORDER",
                              "A_2_0", "BP_0_3", "RADECSYS", "EQUINOX", "WCSNAMEB"})
    EXPECT_TRUE(isPlateSolutionKeyword(keyword)) << keyword;
  for (const char* keyword : {"OBJECT", "DATE-OBS", "EXPTIME", "FILTER", "CDELT", "NAXIS1", "A_X", "CTYPE12"})
    EXPECT_FALSE(isPlateSolutionKeyword(keyword)) << keyword;
}

TEST(HeaderEditing, CarriedCardsLeaveTheLayoutBlanksAndUnwritableCardsOut) {
  std::vector<std::string> header = {
      card("SIMPLE", "T"),
      card("BITPIX", "16"),
      card("NAXIS", "2"),
      card("NAXIS1", "10"),
      card("NAXIS2", "10"),
      card("BZERO", "32768"),
      card("DATAMAX", "65535"),
      card("ZCMPTYPE", "'RICE_1  '"),
      "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
      card("OBJECT", "'M 42    '"),
      std::string(80, ' '),
      "HISTORY stacked from 12 frames",
      card("bad key", "1"),
      card("NOTE", "'caf\xc3\xa9'"),
      card("FILTER", "'Red     '"),
      "END",
      card("AFTER", "1"),
  };
  std::vector<std::string> kept = carriedCards(header);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(cardKeyword(kept[0]), "OBJECT");
  EXPECT_EQ(kept[1].substr(0, 30), "HISTORY stacked from 12 frames");
  EXPECT_EQ(cardKeyword(kept[2]), "FILTER");
  for (const std::string& c : kept) EXPECT_EQ(c.size(), 80u);
}

TEST(HeaderEditing, ThePlateSolutionOfAnotherHeaderTakesThePlaceOfTheOwnOne) {
  std::vector<std::string> own = {card("OBJECT", "'M 42'"), card("CTYPE1", "'RA---TAN'"), card("CRVAL1", "10.0"),
                                  card("EXPTIME", "60.0"), card("A_ORDER", "2")};
  std::vector<std::string> other = {card("CTYPE1", "'RA---TAN'"), card("CRVAL1", "83.8"), card("CD1_1", "-1E-4"),
                                    card("DATE-OBS", "'2024-01-01'")};
  std::vector<std::string> merged = withPlateSolutionOf(own, other);
  std::vector<std::string> keywords;
  for (const std::string& c : merged) keywords.push_back(cardKeyword(c));
  EXPECT_EQ(keywords, (std::vector<std::string>{"OBJECT", "CTYPE1", "CRVAL1", "CD1_1", "EXPTIME"}));
  EXPECT_NE(merged[2].find("83.8"), std::string::npos);

  // A header without a solution gets it at its end.
  keywords.clear();
  for (const std::string& c : withPlateSolutionOf({card("OBJECT", "'M 42'")}, other)) keywords.push_back(cardKeyword(c));
  EXPECT_EQ(keywords, (std::vector<std::string>{"OBJECT", "CTYPE1", "CRVAL1", "CD1_1"}));
}

// An image extension without a plate solution takes the primary header's,
// its own cards first and the END card last; one with its own keeps it.
TEST(HeaderEditing, AnExtensionWithoutAPlateSolutionTakesThePrimarysOne) {
  const std::vector<std::string> primary = {card("SIMPLE", "T"),         card("NAXIS", "0"),
                                            card("CTYPE1", "'RA---TAN'"), card("CRVAL1", "83.8"),
                                            card("CD1_1", "-1E-4"),       card("EQUINOX", "2000.0"),
                                            card("TELESCOP", "'HST'"),    card("END")};
  const std::vector<std::string> extension = {card("XTENSION", "'IMAGE'"), card("NAXIS", "2"),
                                              card("EQUINOX", "1950.0"), card("END")};
  std::vector<std::string> keywords;
  for (const std::string& c : withPrimaryPlateSolution(extension, primary)) keywords.push_back(cardKeyword(c));
  EXPECT_EQ(keywords, (std::vector<std::string>{"XTENSION", "NAXIS", "EQUINOX", "CTYPE1", "CRVAL1", "CD1_1", "END"}));

  const std::vector<std::string> solved = {card("XTENSION", "'IMAGE'"), card("CRVAL1", "10.0"), card("END")};
  EXPECT_EQ(withPrimaryPlateSolution(solved, primary), solved);
  EXPECT_EQ(withPrimaryPlateSolution(extension, {card("SIMPLE", "T"), card("END")}), extension);
}

// wcslib's reading of a header of cards.
class Wcs {
 public:
  explicit Wcs(const std::vector<std::string>& cards) {
    std::string text;
    for (const std::string& c : cards) {
      std::string padded = c;
      padded.resize(80, ' ');
      text += padded;
    }
    int rejected = 0;
    int status = wcspih(text.data(), static_cast<int>(cards.size()), WCSHDR_all, 0, &rejected, &count_, &wcs_);
    if (status != 0 || count_ < 1 || wcsset(wcs_) != 0) ADD_FAILURE() << "wcslib cannot read the header";
  }
  ~Wcs() { wcsvfree(&count_, &wcs_); }
  // Sky position (degrees) of a FITS pixel position.
  std::pair<double, double> sky(double x, double y) {
    double pixel[2] = {x, y}, intermediate[2], phi, theta, world[2];
    int status = 0;
    wcsp2s(wcs_, 1, 2, pixel, intermediate, &phi, &theta, world, &status);
    return {world[0], world[1]};
  }

 private:
  wcsprm* wcs_ = nullptr;
  int count_ = 0;
};

struct MirrorCase {
  const char* name;
  std::vector<std::string> solution;
};

class MirroredSolution : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirroredSolution, DescribesTheSameSkyOnReversedRows) {
  const int height = 1200;
  std::vector<std::string> original = GetParam().solution;
  std::optional<std::vector<std::string>> mirrored = mirroredPlateSolution(original, height);
  ASSERT_TRUE(mirrored.has_value());
  Wcs before(original);
  Wcs after(*mirrored);
  for (auto [x, y] : {std::pair{1.0, 1.0}, std::pair{800.5, 600.5}, std::pair{1600.0, 37.0}, std::pair{12.0, 1200.0}}) {
    auto [raBefore, decBefore] = before.sky(x, y);
    auto [raAfter, decAfter] = after.sky(x, height + 1 - y);
    EXPECT_NEAR(raAfter, raBefore, 1e-9) << x << ", " << y;
    EXPECT_NEAR(decAfter, decBefore, 1e-9) << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MirroredSolution,
    ::testing::Values(
        MirrorCase{"cd_matrix",
                   {card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC--TAN'"), card("CRVAL1", "150.0"),
                    card("CRVAL2", "30.0"), card("CRPIX1", "800.5"), card("CRPIX2", "412.25"),
                    card("CD1_1", "-3.26E-4"), card("CD1_2", "6.9E-5"), card("CD2_1", "6.9E-5"),
                    card("CD2_2", "3.26E-4")}},
        MirrorCase{"cdelt_crota",
                   {card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC--TAN'"), card("CRVAL1", "150.0"),
                    card("CRVAL2", "30.0"), card("CRPIX1", "800.5"), card("CRPIX2", "600.5"),
                    card("CDELT1", "-3.3333E-4"), card("CDELT2", "3.3333E-4"), card("CROTA2", "12.0"),
                    card("CTYPE1A", "'RA---SIN'")}},
        MirrorCase{"pc_matrix_without_pc2_2",
                   {card("CTYPE1", "'RA---ZEA'"), card("CTYPE2", "'DEC--ZEA'"), card("CRVAL1", "10.0"),
                    card("CRVAL2", "-60.0"), card("CRPIX1", "100.0"), card("CRPIX2", "900.0"),
                    card("CDELT1", "-2.0E-4"), card("CDELT2", "2.0E-4"), card("PC1_1", "0.98"),
                    card("PC1_2", "0.2")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderEditing, SipDistortionIsNotMirrored) {
  std::vector<std::string> solution = {card("CTYPE1", "'RA---TAN-SIP'"), card("CRPIX2", "600.5"),
                                       card("A_ORDER", "2"), card("A_0_2", "1.0E-6")};
  EXPECT_FALSE(mirroredPlateSolution(solution, 1200).has_value());
  EXPECT_FALSE(mirroredPlateSolution({card("CTYPE1", "'RA---TAN'")}, 1200).has_value()) << "no CRPIX2";
}

TEST(HeaderEditing, NewCardsAreValidFitsCards) {
  EXPECT_EQ(stringCard("FILTER", "Red", "calibrated channel"),
            "FILTER  = 'Red     '           / calibrated channel                             ");
  EXPECT_EQ(stringCard("OBSERVER", "O'Neil").substr(0, 21), "OBSERVER= 'O''Neil  '");
  EXPECT_EQ(realCard("CRPIX2", 600.5).substr(0, 30), "CRPIX2  =                600.5");
  EXPECT_EQ(realCard("CD1_2", -6.9e-5).substr(10, 20), "            -6.9E-05");
  EXPECT_EQ(realCard("CDELT2", 2.0).substr(10, 20), "                 2.0");
  std::vector<std::string> cards = withCard({card("FILTER", "'Green'"), card("OBJECT", "'x'")},
                                            stringCard("FILTER", "Blue"));
  EXPECT_EQ(cards[0].substr(0, 20), "FILTER  = 'Blue    '");
  EXPECT_EQ(withoutKeyword(cards, "FILTER").size(), 1u);
}

}  // namespace
}  // namespace vellumar
