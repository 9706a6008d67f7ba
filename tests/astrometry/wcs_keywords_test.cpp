// Reading the plate solution into the parameter set: which keywords make
// which flag, what counts as missing, and the units the set is kept in.
#include <gtest/gtest.h>

#include "astrometry/header_fixture.h"
#include "astrometry/wcs_transforms.h"
#include "core/headless_ui.h"

namespace vellumar {
namespace {

using testing::HeaderValues;
using testing::with;
using testing::without;

HeaderValues cdOnly() { return testing::workedExampleCd(); }
HeaderValues cdeltOnly() { return testing::workedExampleCdelt(); }
HeaderValues both() {
  HeaderValues values = cdeltOnly();
  for (const auto& entry : cdOnly()) values = with(values, entry.first, entry.second);
  return values;
}

// The header with the axis types of an IRAF distortion.
HeaderValues iraf(const HeaderValues& values, const std::string& code) {
  return with(with(values, "CTYPE1", testing::quoted("RA---" + code)), "CTYPE2", testing::quoted("DEC--" + code));
}
std::string irafNote(const std::string& code, const std::string& ctype1) {
  return "The plate solution's IRAF distortion " + code + " (CTYPE1 '" + ctype1 +
         "') is not applied; Vellumar reads its linear part: the CD matrix in the gnomonic (TAN) projection.";
}

struct FlagCase {
  const char* name;
  HeaderValues header;
  bool haveCD;
  bool haveCDELT;
  bool result;
  std::vector<std::string> messages;
  bool wcslib = false;  // the solution is read by wcslib, not the documented transforms
};

class LoadWcsKeywords : public ::testing::TestWithParam<FlagCase> {};

TEST_P(LoadWcsKeywords, SetsFlagsAndResult) {
  const FlagCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  state.plate.haveCD = !c.haveCD;  // the flags are set afresh on every load
  state.plate.haveCDELT = !c.haveCDELT;
  testing::keepHeader(state, wcsIndex, c.header);

  EXPECT_EQ(loadWCS_KeyWords(state.plate, state.images, ui, wcsIndex), c.result);
  EXPECT_EQ(state.plate.haveCD, c.haveCD);
  EXPECT_EQ(state.plate.haveCDELT, c.haveCDELT);
  EXPECT_EQ(ui.messages(), c.messages);
  EXPECT_EQ(state.plate.plateSolution != nullptr, c.wcslib);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, LoadWcsKeywords,
    ::testing::Values(FlagCase{"cdMatrixWithoutCdelt", cdOnly(), true, false, true, {}},
                      FlagCase{"cdeltAndCrotaWithoutCd", cdeltOnly(), false, true, true, {}},
                      FlagCase{"bothForms", both(), true, true, true, {}},
                      // CDELT without CROTA: no documented form, read by wcslib.
                      FlagCase{"cdeltWithoutCrotaAndNoCd",
                               without(without(cdeltOnly(), "CROTA1"), "CROTA2"),
                               false,
                               false,
                               true,
                               {},
                               true},
                      FlagCase{"oneCrotaMissing", without(cdeltOnly(), "CROTA2"), false, false, true, {}, true},
                      FlagCase{"oneCdEntryMissing", without(both(), "CD2_1"), false, true, true, {}},
                      // A reference pixel far off the image (a mosaic tile) is no
                      // missing value for wcslib.
                      FlagCase{"crpixBeyond19000", with(both(), "CRPIX1", "20500"), false, false, true, {}, true},
                      FlagCase{
                          "crpixJustBelow19000", with(both(), "CRPIX1", "18999.5"), true, true, true, {}},
                      FlagCase{"crvalMissing",
                               without(both(), "CRVAL2"),
                               false,
                               false,
                               false,
                               {"The plate solution has no reference position on the sky (CRVAL1, CRVAL2)."}},
                      FlagCase{"negativeValuesAreNeverMissing",
                               with(with(both(), "CRPIX2", "-25000"), "CROTA1", "-20000"),
                               true,
                               true,
                               true,
                               {}},
                      FlagCase{"valueNotANumber",
                               with(cdOnly(), "CD1_1", "NaN"),
                               false,
                               false,
                               false,
                               {"Keyword, CD1_1, not found in the FITS header.",
                                "The plate solution's CD1_1 (NaN) is not a number Vellumar can use."}},
                      // IRAF's distortions with a CD matrix: the linear part,
                      // through the CD matrix whatever else the header holds.
                      FlagCase{"tnxWithCd", iraf(cdOnly(), "TNX"), true, false, true, {irafNote("TNX", "RA---TNX")}},
                      FlagCase{"zpxWithCdAndCdelt", iraf(both(), "ZPX"), true, false, true,
                               {irafNote("ZPX", "RA---ZPX")}},
                      FlagCase{"tnxWithoutCd", iraf(cdeltOnly(), "TNX"), false, true, false,
                               {"The plate solution uses the IRAF distortion TNX (CTYPE1 'RA---TNX'), which Vellumar "
                                "cannot read; solve the image again with SIP or TPV distortion."}},
                      FlagCase{"lookupTablePassedOver",
                               [] {
                                 HeaderValues h = cdOnly();
                                 h.insert(h.end(), {{"CPDIS1", testing::quoted("Lookup")},
                                                    {"DP1", testing::quoted("EXTVER: 1")},
                                                    {"DP1", testing::quoted("NAXES: 2")}});
                                 return h;
                               }(),
                               true, false, true,
                               {"The plate solution's distortion (CPDIS1 'LOOKUP') is not applied; Vellumar uses "
                                "the rest of the solution."},
                               true},
                      FlagCase{"emptyHeader", HeaderValues{}, false, false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Values beyond the 32-bit float range: the header reader reports them; the
// solution never takes them as present.
TEST(LoadWcsKeywords, ValuesBeyondTheFloatRangeCountAsMissing) {
  struct Case {
    const char* keyword;
    const char* value;
    bool haveCD;
    bool haveCDELT;
  };
  for (const Case& c : {Case{"CDELT1", "1E39", true, false}, Case{"CD2_2", "-1E39", false, true},
                        Case{"CROTA2", "-1E39", true, false}, Case{"CRVAL1", "-1E39", false, false}}) {
    SCOPED_TRACE(c.keyword);
    CalibrationState state;
    HeadlessUi ui;
    testing::keepHeader(state, wcsIndex, with(both(), c.keyword, c.value));
    // Nor does wcslib take it.
    EXPECT_EQ(loadWCS_KeyWords(state.plate, state.images, ui, wcsIndex), c.haveCD || c.haveCDELT);
    EXPECT_EQ(state.plate.haveCD, c.haveCD);
    EXPECT_EQ(state.plate.haveCDELT, c.haveCDELT);
  }
}

TEST(LoadWcsKeywords, KeepsAnglesAndScalesInTheirUnits) {
  CalibrationState state;
  HeadlessUi ui;
  testing::keepHeader(state, redIndex,
                      with(with(with(both(), "CD1_2", "0.0001"), "CROTA1", "10"), "CROTA2", "20"));

  ASSERT_TRUE(loadWCS_KeyWords(state.plate, state.images, ui, redIndex));
  // CRVAL and CD in radians through the kept factor, the rest as written.
  EXPECT_FLOAT_EQ(state.plate.crval[1], 180.0f / 57.29578f);
  EXPECT_FLOAT_EQ(state.plate.crval[2], 45.0f / 57.29578f);
  EXPECT_FLOAT_EQ(state.plate.cd[1][1], -0.0005f / 57.29578f);
  EXPECT_FLOAT_EQ(state.plate.cd[1][2], 0.0001f / 57.29578f);
  EXPECT_EQ(state.plate.cd[2][1], 0.0f);
  EXPECT_FLOAT_EQ(state.plate.cd[2][2], 0.0005f / 57.29578f);
  EXPECT_FLOAT_EQ(state.plate.cdelt[1], -0.0005f);
  EXPECT_FLOAT_EQ(state.plate.cdelt[2], 0.0005f);
  EXPECT_FLOAT_EQ(state.plate.crpix[1], 1000.5f);
  EXPECT_FLOAT_EQ(state.plate.crpix[2], 1000.5f);
  EXPECT_FLOAT_EQ(state.plate.crota[1], 10.0f);
  EXPECT_FLOAT_EQ(state.plate.crota[2], 20.0f);
}

}  // namespace
}  // namespace vellumar
