#include <gtest/gtest.h>

#include "core/constants.h"
#include "fits/fits_header.h"
#include "fits/pixel_format.h"
#include "fits_fixture.h"

namespace vellumar::testing {
namespace {

struct FormatCase {
  const char* name;
  int bitpix;
  std::vector<FitsKeyword> keywords;
  int32_t code;
  int32_t bzero;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class PixelFormatTest : public FitsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PixelFormatTest, CodeAndOffset) {
  const FormatCase& c = GetParam();
  choose(greenIndex, write("image.fit", headerOnly(c.keywords, c.bitpix)));
  ASSERT_TRUE(loadFitsHeader(state.images, ui, greenIndex));
  state.images.imageInfo[greenIndex].bzero = 12345;  // left from an earlier image

  EXPECT_EQ(getTypeofFile(state.images, ui, greenIndex), c.code);
  if (c.code != formatUnsupported) {
    EXPECT_EQ(state.images.imageInfo[greenIndex].bzero, c.bzero);
  }
  EXPECT_TRUE(ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PixelFormatTest,
    ::testing::Values(
        FormatCase{"unsigned_bzero_32768", 16, {{"BZERO", 32768.0, ""}}, formatUnsigned16, 32768},
        FormatCase{"unsigned_bzero_32767", 16, {{"BZERO", 32767.0, ""}}, formatUnsigned16, 32767},
        FormatCase{"unsigned_bzero_truncated", 16, {{"BZERO", 32768.9, ""}}, formatUnsigned16, 32768},
        FormatCase{
            "unsigned_bzero_exponent", 16, {raw("BZERO   =             3.2768E4")}, formatUnsigned16, 32768},
        FormatCase{
            "unsigned_bscale_1", 16, {{"BZERO", 32768.0, ""}, {"BSCALE", 1.0, ""}}, formatUnsigned16, 32768},
        FormatCase{"unsigned_bscale_below_2",
                   16,
                   {{"BZERO", 32768.0, ""}, {"BSCALE", 1.99, ""}},
                   formatUnsigned16,
                   32768},
        FormatCase{"unsigned_bscale_2_scaled",
                   16,
                   {{"BZERO", 32768.0, ""}, {"BSCALE", 2.0, ""}},
                   formatScaled16,
                   0},
        FormatCase{
            "signed_bzero_0_bscale_1", 16, {{"BZERO", 0.0, ""}, {"BSCALE", 1.0, ""}}, formatSigned16, 0},
        FormatCase{"signed_no_scaling", 16, {}, formatSigned16, 0},
        // Any other scaling of 16-bit data is applied by the cfitsio reader.
        FormatCase{"bzero_0_without_bscale", 16, {{"BZERO", 0.0, ""}}, formatScaled16, 0},
        FormatCase{"bscale_without_bzero", 16, {{"BSCALE", 1.0, ""}}, formatScaled16, 0},
        FormatCase{"bzero_1000", 16, {{"BZERO", 1000.0, ""}}, formatScaled16, 0},
        FormatCase{"bzero_beyond_int_range", 16, {raw("BZERO   =                 1E30")}, formatScaled16, 0},
        FormatCase{"integer32", 32, {}, formatInteger32, 0},
        FormatCase{"integer32_with_bzero", 32, {{"BZERO", 2147483648.0, ""}}, formatInteger32, 0},
        FormatCase{"float32", -32, {}, formatFloat32, 0}, FormatCase{"bitpix_8", 8, {}, formatUnsigned8, 0},
        FormatCase{"bitpix_64", 64, {}, formatInteger64, 0},
        FormatCase{"bitpix_minus_64", -64, {}, formatFloat64, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitsTest, UnreadHeaderIsUnsupportedWithoutMessage) {
  EXPECT_EQ(getTypeofFile(state.images, ui, blueIndex), formatUnsupported);
  EXPECT_FALSE(signed16BitFile(state.images, ui, blueIndex));
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(FitsTest, MalformedScalingShowsTheNotFoundMessage) {
  choose(redIndex, write("bad.fit", headerOnly({raw("BZERO   = 'half'")})));
  ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));

  EXPECT_EQ(getTypeofFile(state.images, ui, redIndex), formatUnsupported);
  EXPECT_EQ(ui.messages().front(), "Keyword, BZERO, not found in the FITS header.");
}

TEST_F(FitsTest, FormatTestOfMissingSlotIsReportedWithItsSuffix) {
  EXPECT_FALSE(unsigned16Bit(state.images, ui, 0));
  EXPECT_FALSE(signed16BitFile(state.images, ui, 5));
  EXPECT_FALSE(float32File(state.images, ui, 5));
  EXPECT_FALSE(integer32File(state.images, ui, 5));
  EXPECT_EQ(getTypeofFile(state.images, ui, 5), 0);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{
                               "Image slot 0 does not exist... in function unsigned16Bit.",
                               "Image slot 5 does not exist... in function signed16BitFile.",
                               "Image slot 5 does not exist... in function float32File.",
                               "Image slot 5 does not exist... in function integer32File.",
                               "Image slot 5 does not exist... in function getTypeofFile",
                           }));
}

// --- the colour filter ---

struct FilterCase {
  const char* name;
  std::vector<FitsKeyword> keywords;
  int32_t color;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterColorTest : public FitsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterColorTest, ColourSlot) {
  auto path = write("filter.fit", headerOnly(GetParam().keywords));

  EXPECT_EQ(filterColor(ui, path.string()), GetParam().color);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_FALSE(state.images.fitsHeaders[redIndex].has_value());
  EXPECT_EQ(state.images.imageInfo[redIndex].fileName, "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, FilterColorTest,
    ::testing::Values(
        FilterCase{"red", {{"FILTER", std::string("Red"), ""}}, redIndex},
        FilterCase{"green", {{"FILTER", std::string("Green"), ""}}, greenIndex},
        FilterCase{"blue_lower_case", {{"FILTER", std::string("blue"), ""}}, blueIndex},
        FilterCase{"luminance", {{"FILTER", std::string("Luminance"), ""}}, 0},
        FilterCase{"no_filter", {{"OBJECT", std::string("Red Nebula"), ""}}, 0},
        FilterCase{"infrared_counts_as_red", {{"FILTER", std::string("INFRARED"), ""}}, redIndex},
        FilterCase{"red_filter_cut_at_blank", {{"FILTER", std::string("Red filter"), ""}}, redIndex},
        FilterCase{"blue_after_the_blank_not_seen", {{"FILTER", std::string("Dark blue"), ""}}, 0},
        FilterCase{"colour_in_comment_not_seen", {{"FILTER", std::string("L"), "not Red"}}, 0},
        FilterCase{"search_goes_on_past_luminance",
                   {{"FILTER", std::string("Lum"), ""}, raw("FILTER  = 'Blue'")},
                   blueIndex},
        FilterCase{"first_colour_decides",
                   {{"FILTER", std::string("Green"), ""}, raw("FILTER  = 'Red'")},
                   greenIndex},
        FilterCase{"red_tested_before_green", {{"FILTER", std::string("RedGreen"), ""}}, redIndex},
        FilterCase{"after_endtime",
                   {{"ENDTIME", std::string("2021-01-01"), ""}, {"FILTER", std::string("Green"), ""}},
                   greenIndex}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitsTest, FilterAfterALowerCaseEndIsNotSeen) {
  auto path = scratch.file("end.fit");
  writeFile(path, headerRecords({card("SIMPLE", "T"), card("end"), card("FILTER", "'Red'"), card("END")}));
  EXPECT_EQ(filterColor(ui, path.string()), 0);
}

TEST_F(FitsTest, FilterOfUnusableFiles) {
  auto noEnd = scratch.file("noend.fit");
  writeFile(noEnd, headerRecords({card("SIMPLE", "T"), card("FILTER", "'Red'")}));
  EXPECT_EQ(filterColor(ui, noEnd.string()), 0);
  EXPECT_TRUE(ui.messages().empty());

  auto missing = scratch.file("missing.fit");
  EXPECT_EQ(filterColor(ui, missing.string()), 0);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"Cannot open file \"" + missing.string() +
                                     "\". No such file or directory... in function filterColor"});
}

// --- PixInsight data ---

struct PixInsightCase {
  const char* name;
  std::vector<FitsKeyword> keywords;
  bool forced;
  bool pixInsight;
};

void PrintTo(const PixInsightCase& c, std::ostream* os) { *os << c.name; }

class PixInsightTest : public FitsTest, public ::testing::WithParamInterface<PixInsightCase> {};

TEST_P(PixInsightTest, DetectionAndForceBox) {
  const PixInsightCase& c = GetParam();
  choose(wcsIndex, write("wcs.fit", headerOnly(c.keywords, -32)));
  ASSERT_TRUE(loadFitsHeader(state.images, ui, wcsIndex));
  ui.setChecked(Control::forcePixInsight, c.forced);

  EXPECT_EQ(isPixInsight(state.images, ui), c.pixInsight);
  EXPECT_EQ(ui.checked(Control::forcePixInsight), c.pixInsight);
  EXPECT_TRUE(ui.messages().empty());
}

const FitsKeyword cd11{"CD1_1", -0.0002, ""};

INSTANTIATE_TEST_SUITE_P(
    Headers, PixInsightTest,
    ::testing::Values(
        PixInsightCase{
            "program_and_cd", {{"PROGRAM", std::string("PixInsight 1.8.9"), ""}, cd11}, false, true},
        PixInsightCase{"without_cd1_1", {{"PROGRAM", std::string("PixInsight 1.8.9"), ""}}, false, false},
        PixInsightCase{"other_program", {{"PROGRAM", std::string("MaxIm DL"), ""}, cd11}, false, false},
        PixInsightCase{"named_in_the_comment",
                       {{"PROGRAM", std::string("PI"), "written by pixinsight"}, cd11},
                       false,
                       true},
        PixInsightCase{"only_the_first_program_card",
                       {{"PROGRAM", std::string("MaxIm DL"), ""}, raw("PROGRAM = 'PixInsight'"), cd11},
                       false,
                       false},
        PixInsightCase{"no_program_card", {{"SWCREATE", std::string("PixInsight"), ""}, cd11}, false, false},
        PixInsightCase{"forced", {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitsTest, PixInsightWithoutWcsHeaderIsFalse) {
  EXPECT_FALSE(isPixInsight(state.images, ui));
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace vellumar::testing
