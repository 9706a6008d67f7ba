// Image forms beyond a mono image in the primary array, and the formats read
// through cfitsio: what readImageForm finds, and what the loaders make of
// colour planes, extensions, tile compression, 8/64-bit and scaled data and
// normalised floats. The fixtures are written by cfitsio.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "core/constants.h"
#include "corrupted_tiles/corrupted_tiles.h"
#include "core/errors.h"
#include "fits/fits_header.h"
#include "fits/image_layout.h"
#include "fits/mono_copy.h"
#include "fits/parallel_load.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "fits/saturation.h"
#include "fits_fixture.h"

namespace vellumar::testing {
namespace {

using Values = std::vector<double>;

class ImageFormsTest : public FitsTest {
 protected:
  // Chooses the file for the slot as image selection does: header, form,
  // format code.
  ImageForm chooseForm(int slot, const std::filesystem::path& path, std::string* problem = nullptr) {
    choose(slot, path);
    EXPECT_TRUE(loadFitsHeader(state.images, ui, slot));
    std::string text;
    ImageForm form = readImageForm(state.images, slot, text);
    if (problem) *problem = text;
    state.images.fileTypes[slot] = getTypeofFile(state.images, ui, slot);
    if (slot == redIndex) state.images.fileType = state.images.fileTypes[slot];
    return form;
  }

  // The three channels as planes 1, 2, 3 of `path`, or all from one mono file.
  void chooseChannels(const std::filesystem::path& path, bool planes) {
    for (int c = redIndex; c <= blueIndex; ++c) {
      chooseForm(c, path);
      if (planes) state.images.imageLayouts[c].plane = c;
    }
  }

  std::vector<int32_t> first(int channel, size_t n) const {
    const auto& data = state.pixels.imageData[channel];
    return std::vector<int32_t>(data.begin(), data.begin() + std::min(n, data.size()));
  }
};

FitsImage image(int bitpix, int width, int height, Values stored, std::vector<FitsKeyword> keywords = {}) {
  FitsImage i;
  i.bitpix = bitpix;
  i.width = width;
  i.height = height;
  i.stored = std::move(stored);
  i.keywords = std::move(keywords);
  return i;
}

FitsImage placed(FitsImage i, FitsPlacement placement) {
  i.placement = placement;
  return i;
}

// --- the form of a chosen file ---

struct FormCase {
  const char* name;
  int planes;  // NAXIS3, 0 for none
  FitsPlacement placement;
  ImageForm form;
  int hdu;
  const char* problem;  // the start of the message for an unusable shape
};
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class Forms : public ImageFormsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(Forms, AreReadFromTheImagesOwnHeader) {
  const FormCase& c = GetParam();
  FitsImage i = image(16, 4, 3, Values(12 * std::max(c.planes, 1), 7.0), {{"BZERO", 32768.0, ""}});
  i.planes = c.planes;
  i.placement = c.placement;
  i.keywords.push_back({"OBJECT", std::string("HERE-ONLY"), ""});
  std::string problem;
  EXPECT_EQ(chooseForm(greenIndex, write("form.fit", i), &problem), c.form);
  const ImageLayout& layout = state.images.imageLayouts[greenIndex];
  EXPECT_TRUE(layout.known);
  EXPECT_EQ(layout.hdu, c.hdu);
  EXPECT_EQ(layout.compressed, c.placement == FitsPlacement::compressed);
  if (c.problem) {
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    return;
  }
  EXPECT_TRUE(problem.empty());
  EXPECT_EQ(layout.width, 4);
  EXPECT_EQ(layout.height, 3);
  EXPECT_EQ(layout.planes, c.form == ImageForm::colourImage ? 3 : 1);
  EXPECT_EQ(layout.bitpix, 16);
  EXPECT_EQ(layout.bzero, 32768.0);
  // The keyword queries read the image's header, also from an extension
  // (for a compressed one, the header of the image it holds).
  EXPECT_EQ(getTypeofFile(state.images, ui, greenIndex), formatUnsigned16);
  EXPECT_EQ(getFitsInteger(state.images, ui, greenIndex, "NAXIS1"), 4);
  EXPECT_EQ(getFitsString(state.images, ui, greenIndex, "OBJECT", "HERE"), "HERE");
  EXPECT_TRUE(ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Forms,
    ::testing::Values(
        FormCase{"primaryImage", 0, FitsPlacement::primary, ImageForm::image, 1, nullptr},
        FormCase{"oneplane", 1, FitsPlacement::primary, ImageForm::image, 1, nullptr},
        FormCase{"colourImage", 3, FitsPlacement::primary, ImageForm::colourImage, 1, nullptr},
        FormCase{"twoPlanes", 2, FitsPlacement::primary, ImageForm::unusable, 0,
                 "The file \""},
        FormCase{"fourPlanes", 4, FitsPlacement::primary, ImageForm::unusable, 0, "The file \""},
        FormCase{"firstExtension", 0, FitsPlacement::extension, ImageForm::image, 2, nullptr},
        FormCase{"colourImageInAnExtension", 3, FitsPlacement::extension, ImageForm::colourImage, 2, nullptr},
        FormCase{"tileCompressed", 0, FitsPlacement::compressed, ImageForm::image, 2, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// cfitsio divides by a compressed image's tile sizes and axis lengths while
// it reads the header, and takes a count that is missing, no number or no
// plain text as what its memory held: such headers are refused before it
// reads them.
TEST_F(ImageFormsTest, AnExtensionHeaderCfitsioCannotReadIsRefusedBeforeItDoes) {
  FitsImage i = image(16, 4, 3, Values(12, 7.0));
  i.placement = FitsPlacement::compressed;
  const std::filesystem::path written = write("tiles.fit", i);
  const std::string bytes = readFile(written);
  auto valueCard = [](const std::string& keyword, const std::string& value) {
    return keyword + "= " + std::string(20 - value.size(), ' ') + value;
  };
  for (const auto& [keyword, card, refusal] :
       {std::tuple{"ZTILE2  ", valueCard("ZTILE2  ", "0"), "ZTILE2 (0) is no size of tiles"},
        std::tuple{"ZTILE1  ", valueCard("ZTILE1  ", "0.5"), "ZTILE1 (0.5) is no size of tiles"},
        std::tuple{"ZNAXIS1 ", valueCard("ZNAXIS1 ", "-4"), "ZNAXIS1 (-4) is no length of an axis"},
        std::tuple{"ZTILE1  ", valueCard("ZTILE1  ", "z   4"), "its ZTILE1 is no whole number"},
        std::tuple{"ZTILE2  ", "ZTILE2  =0" + std::string(19, ' ') + "1", "its ZTILE2 is no whole number"},
        std::tuple{"ZTILE1  ", valueCard("ZTILE2  ", "4"), "its ZTILE2 is given more than once"},
        std::tuple{"GCOUNT  ", valueCard("GCOUNT  ", "-64"), "GCOUNT (-64) is no count from 1"},
        std::tuple{"PCOUNT  ", valueCard("PCOUNT  ", "-1"), "PCOUNT (-1) is no count"},
        std::tuple{"NAXIS2  ", valueCard("NAXIS2  ", "-3"), "NAXIS2 (-3) is no length of an axis"},
        std::tuple{"ZNAXIS2 ", valueCard("ZNAXIS2 ", ""), "its ZNAXIS2 is no whole number"},
        std::tuple{"NAXIS2  ", valueCard("NAXIS2  ", "'3'"), "NAXIS2 ('3') is no length of an axis"},
        std::tuple{"NAXIS2  ", valueCard("NAXIS2  ", "\b       3"), "its header holds bytes that are no text"},
        std::tuple{"NAXIS1  ", "NAXIS1  =!" + std::string(19, ' ') + "8", "its NAXIS1 is no whole number"},
        std::tuple{"ZVAL1   ", valueCard("ZVAL1   ", "0    32"), "its ZVAL1 (BLOCKSIZE) is no whole number from 1"},
        std::tuple{"TTYPE1  ", "TTYPE1  = " + std::string(40, '\xfc'), "its header holds bytes that are no text"},
        std::tuple{"TTYPE1  ", "TTYPE1  = " + std::string(70, 'E'), "its TTYPE1 is no quoted text"},
        std::tuple{"NAXIS1  ", valueCard("NAXIS1\xe0\xdf", "8"), "its header holds bytes that are no text"},
        std::tuple{"NAXIS   ", valueCard("NAXIS   ", "(        2"), "its NAXIS is no whole number"},
        std::tuple{"NAXIS   ", valueCard("NAXIS   ", "1000"), "its NAXIS is no whole number from 0 to 999"},
        std::tuple{"TFIELDS ", valueCard("TFIELDS ", "one"), "its TFIELDS is no whole number"}}) {
    SCOPED_TRACE(card);
    // The second part's card: the first part has a NAXIS of its own.
    const size_t at = bytes.find(std::string(keyword) + "= ", bytes.find("XTENSION"));
    ASSERT_NE(at, std::string::npos);
    std::string changed = bytes;
    changed.replace(at, card.size(), card);
    const std::filesystem::path path = written.parent_path() / "tiles_changed.fit";
    writeFile(path, changed);
    choose(redIndex, path);
    ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));
    std::string problem;
    try {
      readImageForm(state.images, redIndex, problem);
      ADD_FAILURE() << "not refused";
    } catch (const OperationError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read part 2 of \"" + path.string() + "\": " + refusal);
    }
  }
}

// Programs write UTF-8 into names and comments: cfitsio copies such texts
// whole, so they are no reason to refuse the image.
TEST_F(ImageFormsTest, AnExtensionHeaderWithUtf8InItsTextsIsRead) {
  FitsImage i = image(16, 4, 3, Values(12, 7.0));
  i.placement = FitsPlacement::compressed;
  // cfitsio writes text only: the UTF-8 goes in afterwards, byte for byte.
  i.keywords.push_back({"OBJECT", std::string("Andromeda --- M 31"), "cafee guide"});
  const std::filesystem::path written = write("ascii.fit", i);
  std::string bytes = readFile(written);
  for (const auto& [from, to] : {std::pair{"Andromeda --- M 31", "Andromeda \u2013 M 31"},
                                 std::pair{"cafee guide", "caf\u00e9 guide"}}) {
    const size_t at = bytes.find(from, bytes.find("XTENSION"));
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, std::strlen(to), to);
  }
  const std::filesystem::path path = written.parent_path() / "utf8.fit";
  writeFile(path, bytes);
  choose(redIndex, path);
  ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));
  std::string problem;
  EXPECT_EQ(readImageForm(state.images, redIndex, problem), ImageForm::image) << problem;
  EXPECT_EQ(state.images.imageLayouts[redIndex].hdu, 2);
}

TEST_F(ImageFormsTest, PlanesOtherThanThreeNameTheCount) {
  FitsImage i = image(16, 2, 2, Values(16, 0.0));
  i.planes = 4;
  std::string problem;
  ASSERT_EQ(chooseForm(redIndex, write("four.fit", i), &problem), ImageForm::unusable);
  EXPECT_NE(problem.find("holds 4 image planes (NAXIS3 = 4); a colour image has 3: red, green and blue."),
            std::string::npos)
      << problem;
}

TEST_F(ImageFormsTest, AHeaderWithoutPixelsHasNone) {
  // A header-only plate solution, as solvers write their ".wcs" files.
  const auto path = scratch.file("solution.wcs");
  writeFile(path, headerRecords({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"),
                                 card("IMAGEW", "1600"), card("END")}));
  EXPECT_EQ(chooseForm(wcsIndex, path), ImageForm::noPixels);
  EXPECT_TRUE(state.images.imageLayouts[wcsIndex].known);
  EXPECT_EQ(state.images.imageLayouts[wcsIndex].hdu, 0);
  EXPECT_EQ(state.images.fitsHeaders[wcsIndex]->size(), 5u);  // the header stays as read
}

// --- loading the formats read through cfitsio ---

struct FormatCase {
  const char* name;
  int bitpix;
  std::vector<FitsKeyword> keywords;
  Values stored;
  int32_t code;
  std::vector<int32_t> loaded;
  double fullScale;
};
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class Formats : public ImageFormsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, LoadWithBzeroAndBscaleApplied) {
  const FormatCase& c = GetParam();
  const auto path = write("format.fit", image(c.bitpix, static_cast<int>(c.stored.size()), 1, c.stored, c.keywords));
  chooseChannels(path, false);
  ASSERT_EQ(state.images.fileType, c.code);

  ASSERT_TRUE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui))
      << (ui.messages().empty() ? "" : ui.messages().front());

  for (int channel = redIndex; channel <= blueIndex; ++channel)
    EXPECT_EQ(first(channel, c.loaded.size()), c.loaded) << channel;
  EXPECT_EQ(state.pixels.channelRanges[redIndex].fullScale, c.fullScale);
  EXPECT_TRUE(ui.messages().empty());
}

const double two31 = 2147483648.0;

INSTANTIATE_TEST_SUITE_P(
    Codes, Formats,
    ::testing::Values(
        // 8-bit data on the 16-bit scale: 255 loads as 65535.
        FormatCase{"eightBit", 8, {}, {0, 1, 128, 255}, formatUnsigned8, {0, 257, 32896, 65535}, 255.0},
        // Signed bytes, as BZERO -128 stores them.
        FormatCase{"signedBytes", 8, {{"BZERO", -128.0, ""}}, {0, 128, 255}, formatUnsigned8,
                   {-128 * 257, 0, 127 * 257}, 127.0},
        // 1.5 * stored + 100, rounded to the nearest integer, ties to even.
        FormatCase{"sixteenBitScaled",
                   16,
                   {{"BSCALE", 1.5, ""}, {"BZERO", 100.0, ""}},
                   {0, 1, 3, -2, 32767},
                   formatScaled16,
                   {100, 102, 104, 97, 49250},
                   32767 * 1.5 + 100},
        // Unsigned 16-bit with a BSCALE the documented loader leaves out.
        FormatCase{"unsignedSixteenWithBscale",
                   16,
                   {{"BZERO", 32768.0, ""}, {"BSCALE", 1.5, ""}},
                   {-32768, 0, 2},
                   formatUnsigned16,
                   {-16384, 32768, 32771},
                   32767 * 1.5 + 32768},
        // Unsigned 32-bit: what the documented loader read as large negative
        // values; beyond the 32-bit range the values are limited to it.
        FormatCase{"unsignedThirtyTwo",
                   32,
                   {{"BZERO", two31, ""}},
                   {-two31, -two31 + 1000, 0, two31 - 1},
                   formatInteger32,
                   {0, 1000, 2147483647, 2147483647},
                   4294967295.0},
        FormatCase{"sixtyFourBit", 64, {}, {-5, 70000, 1e12}, formatInteger64, {-5, 70000, 2147483647},
                   9223372036854775807.0},
        FormatCase{"float64InAdu", -64, {}, {0.4999, 2.5, 3.5, -7.25, 1e9}, formatFloat64,
                   {0, 2, 4, -7, 1000000000}, std::numeric_limits<double>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

// --- floating-point data: where the pixels lie tells their scale ---

// 1000 values of which `outside` lie just outside 0..1 (every other one below
// 0), the rest spread over 0..1; `hot` puts one value there instead.
Values unitData(int outside, double hot = 0) {
  Values values(1000);
  for (int i = 0; i < 1000; ++i) values[i] = (i % 100) / 99.0;
  for (int i = 0; i < outside; ++i) values[10 * i + 5] = i % 2 == 0 ? -0.0004 : 1.0005;
  if (hot != 0) values[500] = hot;
  return values;
}

Values aduData() {
  Values values(1000);
  for (int i = 0; i < 1000; ++i) values[i] = 900 + i % 50;
  return values;
}

struct ScaleCase {
  const char* name;
  Values red, green;  // blue as green
  double loadedPerPhysical;   // 0: refused
  const char* message = "";   // the refusal
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class FloatScales : public ImageFormsTest,
                    public ::testing::WithParamInterface<std::tuple<ScaleCase, int, FitsPlacement>> {};

TEST_P(FloatScales, AreNormalisedByWhereThePixelsLie) {
  const auto& [c, bitpix, placement] = GetParam();
  const auto red = write("red.fit", placed(image(bitpix, 100, 10, c.red), placement));
  const auto other = write("other.fit", placed(image(bitpix, 100, 10, c.green), placement));
  chooseForm(redIndex, red);
  chooseForm(greenIndex, other);
  chooseForm(blueIndex, other);

  const bool loaded = loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui);

  if (c.loadedPerPhysical == 0) {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    return;
  }
  ASSERT_TRUE(loaded) << ui.messages().front();
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(state.pixels.channelRanges[redIndex].loadedPerPhysical, c.loadedPerPhysical);
  // Values outside 0..1 keep their place on the scale.
  for (size_t i = 0; i < c.red.size(); ++i)
    ASSERT_EQ(state.pixels.imageData[redIndex][i],
              static_cast<int32_t>(std::nearbyint(c.red[i] * c.loadedPerPhysical)))
        << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatScales,
    ::testing::Combine(
        ::testing::Values(
            ScaleCase{"AllWithinZeroToOne", unitData(0), unitData(0), 65535.0},
            // 0.1 % just outside: normalised, -0.0004 loading as -26, 1.0005 as 65568.
            ScaleCase{"OnePerThousandOutside", unitData(1), unitData(1), 65535.0},
            ScaleCase{"TwoPerThousandOutside", unitData(0), unitData(2), 0,
                      "The green data lie near 0 to 1 but are not normalised data: 0.2 % of their pixels lie "
                      "outside 0 to 1, where at most 0.1 % may. As whole numbers they cannot be measured: scale "
                      "them to 0 to 1, or to ADU."},
            ScaleCase{"OneValueBeyondMinusOneToTwo", unitData(0, 2.5), unitData(0), 0,
                      "The red data lie near 0 to 1 but are not normalised data: the value 2.5 of pixel 500 lies "
                      "beyond -1 to 2. As whole numbers they cannot be measured: scale them to 0 to 1, or to "
                      "ADU."},
            ScaleCase{"DataInAdu", aduData(), aduData(), 1.0},
            ScaleCase{"NormalisedBesideAdu", unitData(0), aduData(), 0,
                      "The red data are normalised (0 to 1) but the green data are not: the three images must "
                      "be on one scale."}),
        ::testing::Values(-32, -64), ::testing::Values(FitsPlacement::primary, FitsPlacement::extension)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == -32 ? "_f32" : "_f64") +
             (std::get<2>(info.param) == FitsPlacement::primary ? "" : "_extension");
    });

// NaN and infinite values are blank pixels: loaded as blankPixel, counted,
// and no part of the test for normalised data; a channel of blanks alone
// has no value to measure.
TEST_F(ImageFormsTest, NanAndInfinityLoadAsBlankPixels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int bitpix : {-32, -64})
    for (FitsPlacement placement : {FitsPlacement::primary, FitsPlacement::extension, FitsPlacement::compressed}) {
      SCOPED_TRACE(std::to_string(bitpix) + " placement " + std::to_string(static_cast<int>(placement)));
      state = CalibrationState();
      ui.clearEvents();
      for (bool normalised : {true, false}) {
        const double top = normalised ? 1.0 : 4000.0;
        const auto path = write("blanks.fit", placed(image(bitpix, 5, 1, {nan, 0.5 * top, inf, top, -inf}), placement));
        chooseChannels(path, false);
        state.reuse.pixelFileSet.clear();
        ASSERT_TRUE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui))
            << ui.messages().front();
        const int32_t peak = normalised ? 65535 : 4000;
        EXPECT_EQ(first(greenIndex, 5), (std::vector<int32_t>{blankPixel, peak / 2 + normalised, blankPixel, peak,
                                                              blankPixel}));
        EXPECT_EQ(state.pixels.channelRanges[blueIndex].blankPixels, 3u);
      }
      const auto empty = write("empty.fit", placed(image(bitpix, 2, 1, {nan, inf}), placement));
      chooseChannels(empty, false);
      state.reuse.pixelFileSet.clear();
      EXPECT_FALSE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui));
      EXPECT_EQ(ui.messages(), std::vector<std::string>{"The red image has no pixel with a value: every one is NaN "
                                                        "or infinite."});
    }
  // Files without blank pixels count none.
  const auto plain = write("plain.fit", image(-32, 2, 1, {0.25, 0.5}));
  chooseChannels(plain, false);
  state.reuse.pixelFileSet.clear();
  ASSERT_TRUE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui));
  EXPECT_EQ(state.pixels.channelRanges[redIndex].blankPixels, 0u);
}

TEST_F(ImageFormsTest, EachChannelTakesItsPlaneOfAColourImage) {
  // Planes of 2 x 2 pixels: red 1..4, green 11..14, blue 21..24, stored as
  // unsigned 16-bit (BZERO 32768).
  FitsImage cube = image(16, 2, 2, {}, {{"BZERO", 32768.0, ""}});
  cube.planes = 3;
  for (double base : {1.0, 11.0, 21.0})
    for (int i = 0; i < 4; ++i) cube.stored.push_back(base + i - 32768.0);
  for (FitsPlacement placement : {FitsPlacement::primary, FitsPlacement::extension, FitsPlacement::compressed}) {
    SCOPED_TRACE(static_cast<int>(placement));
    cube.placement = placement;
    chooseChannels(write("cube.fit", cube), true);
    ASSERT_TRUE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui));
    EXPECT_EQ(state.pixels.imageData[redIndex], (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(state.pixels.imageData[greenIndex], (std::vector<int32_t>{11, 12, 13, 14}));
    EXPECT_EQ(state.pixels.imageData[blueIndex], (std::vector<int32_t>{21, 22, 23, 24}));
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ImageFormsTest, AFloatImageFollowedByAnExtensionReadsOnlyItsPrimaryData) {
  // The extension's header bytes were once read as pixels (9.3e14 and the
  // like), which ended the load with an out-of-range message.
  const auto path = write("with-table.fit", image(-32, 3, 2, {1, 2, 3, 4, 5, 6}));
  {
    fitsfile* f = nullptr;
    int status = 0;
    fits_open_diskfile(&f, path.c_str(), READWRITE, &status);
    const char* names[] = {"FLUX"};
    const char* forms[] = {"1E"};
    fits_create_tbl(f, BINARY_TBL, 0, 1, const_cast<char**>(names), const_cast<char**>(forms), nullptr, "STARS",
                    &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
  }
  chooseChannels(path, false);
  ASSERT_TRUE(loadAllImageDataFloat32(state.reuse, state.pixels, state.folders, state.images, ui))
      << ui.messages().front();
  EXPECT_EQ(first(redIndex, 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(state.pixels.imageData[redIndex].size(), 720u);  // the data unit with its padding
}

TEST_F(ImageFormsTest, MonoCopyKeepsThePlateSolutionAndDropsTheStorage) {
  FitsImage cube = image(16, 3, 2, Values(18, 0.0),
                         {{"BZERO", 32768.0, ""}, {"CTYPE1", std::string("RA---TAN"), ""},
                          {"CTYPE3", std::string("RGB"), ""}, {"CRVAL1", 150.0, ""}, {"WCSAXES", 3ll, ""}});
  cube.planes = 3;
  choose(redIndex, write("cube.fit", cube));
  ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));
  const auto copy = scratch.file("copy.fit");
  writeMonoCopy(copy, *state.images.fitsHeaders[redIndex], 3, 2, {1, 2, 3, 4, 5, 6.5f});

  choose(greenIndex, copy);
  std::string problem;
  ASSERT_TRUE(loadFitsHeader(state.images, ui, greenIndex));
  EXPECT_EQ(readImageForm(state.images, greenIndex, problem), ImageForm::image);
  EXPECT_EQ(state.images.imageLayouts[greenIndex].bitpix, -32);
  EXPECT_EQ(state.images.imageLayouts[greenIndex].planes, 1);
  EXPECT_FALSE(fitsKeywordPresent(state.images, ui, greenIndex, "BZERO"));
  EXPECT_FALSE(fitsKeywordPresent(state.images, ui, greenIndex, "CTYPE3"));
  EXPECT_FALSE(fitsKeywordPresent(state.images, ui, greenIndex, "WCSAXES"));
  EXPECT_EQ(getFitsDouble(state.images, ui, greenIndex, "CRVAL1"), 150.0f);
  EXPECT_EQ(readPlaneValues(copy, state.images.imageLayouts[greenIndex], 1),
            (std::vector<float>{1, 2, 3, 4, 5, 6.5f}));
}

// --- large channels: 16 bits while their values fit ---

// A channel of several pieces (the loaders cut one into pieces of about a
// million values, read at once): every value fits 16 bits but the last,
// which decides the storage; the pieces stored narrow before it turned up
// must read the same once the channel is widened.
struct StorageCase {
  const char* name;
  int bitpix;
  FitsPlacement placement;
  std::vector<FitsKeyword> keywords;
  double last;               // the last pixel's stored value
  PixelStorage storage;      // what the channel is held as
  uint64_t blanks = 0;
};
void PrintTo(const StorageCase& c, std::ostream* out) { *out << c.name; }

class Storage : public ImageFormsTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(Storage, HoldsSixteenBitsWhileTheValuesFitAndReadsTheSameEither) {
  const StorageCase& c = GetParam();
  constexpr int width = 1500, height = 1500;
  Values stored(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<double>(i % 20000);
  stored.back() = c.last;
  FitsImage i = image(c.bitpix, width, height, stored, c.keywords);
  i.placement = c.placement;
  chooseChannels(write("large.fit", i), false);
  ASSERT_TRUE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui))
      << (ui.messages().empty() ? "" : ui.messages().front());

  double bscale = 1, bzero = 0;
  for (const FitsKeyword& k : c.keywords) (k.name == "BSCALE" ? bscale : bzero) = std::get<double>(k.value);
  for (int channel = redIndex; channel <= blueIndex; ++channel) {
    const PixelArray& loaded = state.pixels.imageData[channel];
    EXPECT_EQ(loaded.storage(), c.storage) << channel;
    // Data read as stored keep the padding of their last record after the
    // image.
    ASSERT_GE(loaded.size(), stored.size());
    size_t wrong = 0;
    for (size_t k = 0; k + 1 < stored.size(); ++k)
      wrong += loaded[k] != static_cast<int32_t>(std::nearbyint(stored[k] * bscale + bzero));
    EXPECT_EQ(wrong, 0u) << channel;
    EXPECT_EQ(state.pixels.channelRanges[channel].blankPixels, c.blanks) << channel;
    // The peak noted while the pieces stored their values (a widened
    // channel's from its second reading only) is that of the image's pixels,
    // the padding left out.
    const ChannelPeak* noted = loaded.knownPeak();
    ASSERT_NE(noted, nullptr) << channel;
    EXPECT_EQ(noted->pixels, stored.size()) << channel;
    const std::vector<int32_t> values(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(stored.size()));
    const ChannelPeak scanned = channelPeak(values.data(), values.size());
    EXPECT_EQ(std::tie(noted->maximum, noted->minimum, noted->atMaximum, noted->pixels),
              std::tie(scanned.maximum, scanned.minimum, scanned.atMaximum, scanned.pixels))
        << channel;
  }
  const int32_t last = std::as_const(state.pixels.imageData[blueIndex])[stored.size() - 1];
  if (std::isnan(c.last)) EXPECT_EQ(last, blankPixel);
  else EXPECT_EQ(last, static_cast<int32_t>(std::nearbyint(c.last * bscale + bzero)));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const std::vector<FitsKeyword> scaled = {{"BSCALE", 1.5, ""}, {"BZERO", 100.0, ""}};

INSTANTIATE_TEST_SUITE_P(
    Forms, Storage,
    ::testing::Values(
        StorageCase{"floatsThatFit", -32, FitsPlacement::primary, {}, 65535, PixelStorage::uint16},
        StorageCase{"floatsBeyond", -32, FitsPlacement::primary, {}, 65536, PixelStorage::int32},
        StorageCase{"floatsBelowZero", -32, FitsPlacement::primary, {}, -1, PixelStorage::int32},
        StorageCase{"floatBlank", -32, FitsPlacement::primary, {}, nan, PixelStorage::int32, 1},
        StorageCase{"integersThatFit", 32, FitsPlacement::primary, {}, 65535, PixelStorage::uint16},
        StorageCase{"integersBeyond", 32, FitsPlacement::primary, {}, 100000, PixelStorage::int32},
        StorageCase{"scaledThatFit", 16, FitsPlacement::primary, scaled, 32767, PixelStorage::uint16},
        StorageCase{"scaledBelowZero", 16, FitsPlacement::primary, scaled, -100, PixelStorage::int32},
        StorageCase{"unsignedAsStored", 16, FitsPlacement::primary, {{"BZERO", 32768.0, ""}}, 32767,
                    PixelStorage::uint16},
        StorageCase{"compressedIntegersBeyond", 32, FitsPlacement::compressed, {}, 70000, PixelStorage::int32},
        StorageCase{"compressedUnsigned", 16, FitsPlacement::compressed, {{"BZERO", 32768.0, ""}}, 32767,
                    PixelStorage::uint16},
        StorageCase{"extensionDoubleBlank", -64, FitsPlacement::extension, {}, nan, PixelStorage::int32, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut short between its opening and its reading keeps the whole
// values read, as it holds them.
TEST_F(ImageFormsTest, AFileCutShortWhileLoadingKeepsItsWholeValuesInTheirStorage) {
  constexpr size_t values = 2000000;
  Values stored(values);
  for (size_t k = 0; k < values; ++k) stored[k] = static_cast<double>(k % 1000);
  const auto path = write("cut.fit", image(32, 2000, 1000, stored));
  loading::ParallelLoad load(nullptr);
  PixelArray out;
  load.addStored(redIndex, path, loading::ChosenIdentity{}, loading::Integer32{}, out, 0);
  const auto dataStart = std::filesystem::file_size(path) - (values * 4 + 2879) / 2880 * 2880;
  std::filesystem::resize_file(path, dataStart + 4 * 1500001 + 2);
  load.run(nullptr);
  EXPECT_EQ(out.storage(), PixelStorage::uint16);
  EXPECT_EQ(out.knownPeak(), nullptr);  // the saturation levels scan what it holds
  ASSERT_EQ(out.size(), 1500001u);
  size_t wrong = 0;
  for (size_t k = 0; k < out.size(); ++k) wrong += out[k] != static_cast<int32_t>(k % 1000);
  EXPECT_EQ(wrong, 0u);
}

// Rice-coded tiles of whole rows are decoded while they are checked, not by
// cfitsio: every value must come out as cfitsio gives it, BZERO and BSCALE
// applied alike, the pixel checksum verified over pieces that start inside
// a 4-byte word. Tiles of another shape go through cfitsio.
TEST_F(ImageFormsTest, RiceTilesDecodedHereReadAsCfitsioReadsThem) {
  struct Case {
    int bitpix;
    std::vector<FitsKeyword> keywords;
    double low, high;  // stored values drawn from
  };
  const double two31 = 2147483648.0;
  const std::vector<Case> cases = {
      {8, {}, 0, 255},
      {16, {}, -32768, 32767},
      {16, {{"BZERO", 32768.0, ""}}, -32768, 32767},
      {16, {{"BSCALE", 1.5, ""}, {"BZERO", 100.0, ""}}, -32768, 32767},
      {32, {}, -two31, two31 - 1},
      {32, {{"BZERO", two31, ""}}, -two31, two31 - 1},
  };
  constexpr int width = 1001, height = 1100;  // two pieces; the second starts inside a word
  uint64_t seed = 12345;
  for (const Case& c : cases) {
    Values stored(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < stored.size(); ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const double draw = static_cast<double>(seed >> 11) / 9007199254740992.0;  // 0 .. 1
      const size_t row = i / width;
      // Rows of every kind of block: constant, small differences, any value.
      stored[i] = row % 3 == 0 ? c.low + 7 : row % 3 == 1 ? std::floor(1000 + 20 * draw)
                                                          : std::floor(c.low + draw * (c.high - c.low + 1));
      stored[i] = std::min(std::max(stored[i], c.low), c.high);
    }
    const auto source = write("source.fit", image(c.bitpix, width, height, stored, c.keywords));
    for (const corrupted::BaseForm& form : corrupted::formsFor(c.bitpix)) {
      if (form.compression != RICE_1) continue;
      SCOPED_TRACE(form.name + " BITPIX " + std::to_string(c.bitpix) + " keywords " + std::to_string(c.keywords.size()));
      const auto path = scratch.file(form.name + ".fits.fz");
      corrupted::compressImage(source, path, form, corrupted::Checksums::both);
      chooseChannels(path, false);
      state.reuse.pixelFileSet.clear();
      ASSERT_TRUE(loadAllImageDataByFormat(state.reuse, state.pixels, state.folders, state.images, ui))
          << (ui.messages().empty() ? "" : ui.messages().front());
      fitsfile* file = nullptr;
      int status = 0, type = 0, anyNull = 0;
      std::vector<double> physical(stored.size());
      fits_open_diskfile(&file, path.c_str(), READONLY, &status);
      fits_movabs_hdu(file, 2, &type, &status);
      fits_read_img(file, TDOUBLE, 1, static_cast<LONGLONG>(physical.size()), nullptr, physical.data(), &anyNull,
                    &status);
      fits_close_file(file, &status);
      ASSERT_EQ(status, 0);
      const double scale = c.bitpix == 8 ? 257.0 : 1.0;
      const PixelArray& loaded = state.pixels.imageData[greenIndex];
      ASSERT_EQ(loaded.size(), physical.size());
      size_t wrong = 0;
      for (size_t i = 0; i < physical.size(); ++i)
        wrong += loaded[i] != static_cast<int32_t>(std::nearbyint(std::clamp(physical[i] * scale, -two31, two31 - 1)));
      EXPECT_EQ(wrong, 0u);
    }
  }
}

}  // namespace
}  // namespace vellumar::testing
