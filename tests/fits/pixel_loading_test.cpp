#include <gtest/gtest.h>

#include <fitsio.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "core/constants.h"
#include "fits/fits_header.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "fits_fixture.h"

namespace vellumar::testing {
namespace {

using Values = std::vector<double>;

const Control fileField[] = {Control::Edit5, Control::Edit1, Control::Edit2, Control::Edit3};

class PixelLoadingTest : public FitsTest {
 protected:
  // Writes the channel's image, chooses it as image selection does (the
  // file field and imageInfo), reads its header and its pixel format. The
  // red image is also the plate-solved one.
  std::filesystem::path chooseChannel(int channel, int bitpix, const Values& stored,
                                      std::vector<FitsKeyword> keywords = {}, const std::string& name = "") {
    FitsImage image;
    image.bitpix = bitpix;
    image.width = static_cast<int>(stored.size());
    image.height = 1;
    image.stored = stored;
    image.keywords = std::move(keywords);
    std::string fileName = name.empty() ? "channel" + std::to_string(channel) + ".fit" : name;
    auto path = write(fileName, image);
    choosePath(channel, path);
    return path;
  }

  void choosePath(int channel, const std::filesystem::path& path) {
    choose(channel, path);
    ui.setText(fileField[channel], path.string());
    ASSERT_TRUE(loadFitsHeader(state, ui, channel));
    state.fileTypes[channel] = getTypeofFile(state, ui, channel);
    if (channel == redIndex) {
      choose(wcsIndex, path);
      ui.setText(Control::Edit5, path.string());
      ASSERT_TRUE(loadFitsHeader(state, ui, wcsIndex));
    }
  }

  void chooseAll(int bitpix, const std::array<Values, 4>& stored,
                 const std::vector<FitsKeyword>& keywords = {}) {
    for (int c = redIndex; c <= blueIndex; ++c) chooseChannel(c, bitpix, stored[c], keywords);
  }

  // The first n values of a channel.
  std::vector<int32_t> first(int channel, size_t n) const {
    const auto& data = state.imageData[channel];
    return std::vector<int32_t>(data.begin(), data.begin() + std::min(n, data.size()));
  }
};

const std::vector<FitsKeyword> bzero32768 = {{"BZERO", 32768.0, ""}};
const std::vector<FitsKeyword> pixInsightWcs = {{"PROGRAM", std::string("PixInsight 1.8.9"), ""},
                                                {"CD1_1", -0.0002, ""}};

TEST_F(PixelLoadingTest, UnsignedSixteenBitPairsWithEitherOffset) {
  // Stored -32768, -1, 0, 32767 are the byte pairs 80 00, FF FF, 00 00, 7F FF.
  const Values pairs = {-32768, -1, 0, 32767};
  struct Case {
    double bzero;
    std::vector<int32_t> expected;
    int32_t padding;
  };
  for (const Case& c : std::vector<Case>{
           {32768, {0, 32767, 32768, 65535}, 32768},
           {32767, {65535, 32766, 32767, 65534}, 32767},
       }) {
    SCOPED_TRACE(c.bzero);
    chooseAll(16, {Values{}, pairs, {pairs[1]}, {pairs[3]}}, {{"BZERO", c.bzero, ""}});
    ASSERT_EQ(state.fileTypes[redIndex], formatUnsigned16);

    ASSERT_TRUE(loadAllImageData(state, ui));

    EXPECT_EQ(first(redIndex, 4), c.expected);
    EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{c.expected[1]});
    EXPECT_EQ(first(blueIndex, 1), std::vector<int32_t>{c.expected[3]});
    // The whole data record is converted, padding included.
    EXPECT_EQ(state.imageData[redIndex].size(), 1440u);
    EXPECT_EQ(state.imageData[redIndex].back(), c.padding);
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, SignedSixteenBitKeepsNegativeValues) {
  const Values stored = {-1, -32768, 32767, 1, 0};
  chooseAll(16, {Values{}, stored, stored, stored});
  ASSERT_EQ(state.fileTypes[redIndex], formatSigned16);

  ASSERT_TRUE(loadAllImageDataFloat16(state, ui));

  for (int c = redIndex; c <= blueIndex; ++c)
    EXPECT_EQ(first(c, 5), (std::vector<int32_t>{-1, -32768, 32767, 1, 0}));
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, ThirtyTwoBitIntegersUnchangedWithoutScaling) {
  const Values stored = {INT32_MIN, -1, 0, 1, INT32_MAX};
  chooseAll(32, {Values{}, stored, stored, stored}, {{"BZERO", 1000.0, ""}});

  ASSERT_TRUE(loadAllImageDataInt32(state, ui));

  for (int c = redIndex; c <= blueIndex; ++c)
    EXPECT_EQ(first(c, 5), (std::vector<int32_t>{INT32_MIN, -1, 0, 1, INT32_MAX}));
  EXPECT_EQ(state.imageData[redIndex].size(), 720u);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, FloatsRoundToNearestWithTiesToEven) {
  struct Case {
    float value;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {0.4999f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {-0.5f, 0},
      {3.5f, 4},
      {-2.5f, -2},
      {-1.5f, -2},
      {0.5f, 0},
      {4194304.5f, 4194304},
      {8388607.5f, 8388608},
      {16777216.0f, 16777216},
      {1e9f, 1000000000},
      // The one value that would load as a blank pixel's loads one above.
      {-2147483648.0f, INT32_MIN + 1},
      {2147483520.0f, 2147483520},
  };
  Values stored;
  for (const Case& c : cases) stored.push_back(c.value);
  chooseAll(-32, {Values{}, stored, stored, stored});

  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));

  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(state.imageData[greenIndex][i], cases[i].expected) << cases[i].value;
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, FloatOutsideTheIntegerRangeIsAnErrorOfTheLoader) {
  struct Case {
    float value;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {2147483648.0f, "2.14748e+09"},
           {-2147483904.0f, "-2.14748e+09"},
           {3e9f, "3e+09"},
       }) {
    SCOPED_TRACE(c.shown);
    chooseAll(-32, {Values{}, {1.0}, {1.0, c.value}, {1.0}});
    state.pixelFileSet.clear();
    ui.clearEvents();

    EXPECT_FALSE(loadAllImageDataFloat32(state, ui));

    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{std::string("The value ") + c.shown + " of pixel 1 in \"" +
                                       state.imageInfo[greenIndex].fileName +
                                       "\" is outside the range of 32-bit integers"
                                       "... in function loadAllImageDataFloat32."});
    EXPECT_EQ(state.pixelFileSet, "");
    EXPECT_EQ(first(redIndex, 1), std::vector<int32_t>{1});  // the red channel stays loaded
  }
}

TEST_F(PixelLoadingTest, TheFirstValueOutOfRangeInFileOrderIsTheOneReported) {
  // Channels of several pieces, loaded at once: values out of range late in
  // the green channel and early in the blue one; the green one is reported.
  const size_t count = 3000 * 1500;
  Values green(count, 1.0), blue(count, 1.0);
  green[count - 5] = 3e9;
  blue[3] = 3e9;
  blue[count - 1] = 3e9;
  for (auto [channel, values] : {std::pair{greenIndex, &green}, std::pair{blueIndex, &blue}}) {
    FitsImage image;
    image.bitpix = -32;
    image.width = 3000;
    image.height = 1500;
    image.stored = *values;
    choosePath(channel, write("channel" + std::to_string(channel) + ".fit", image));
  }
  chooseChannel(redIndex, -32, {2.0});

  EXPECT_FALSE(loadAllImageDataFloat32(state, ui));

  EXPECT_EQ(ui.messages(), std::vector<std::string>{"The value 3e+09 of pixel " + std::to_string(count - 5) +
                                                    " in \"" + state.imageInfo[greenIndex].fileName +
                                                    "\" is outside the range of 32-bit integers"
                                                    "... in function loadAllImageDataFloat32."});
  EXPECT_EQ(first(redIndex, 1), std::vector<int32_t>{2});
}

TEST_F(PixelLoadingTest, DataPartThatIsAWholeNumberOfChunks) {
  // 9,000,000 bytes of data: 18 full chunks, then a read that returns nothing.
  struct Case {
    int bitpix;
    int width;
    int height;
    std::function<bool(CalibrationState&, Ui&)> load;
  };
  for (const Case& c : std::vector<Case>{
           {16, 3000, 1500, loadAllImageDataFloat16},
           {-32, 1500, 1500, loadAllImageDataFloat32},
       }) {
    SCOPED_TRACE(c.bitpix);
    FitsImage big;
    big.bitpix = c.bitpix;
    big.width = c.width;
    big.height = c.height;
    size_t count = static_cast<size_t>(c.width) * c.height;
    big.stored.resize(count);
    for (size_t i = 0; i < count; ++i) big.stored[i] = static_cast<double>(i % 30011) - 15000;
    auto path = write("big.fit", big);
    ASSERT_EQ((std::filesystem::file_size(path) - 2880) % 500000, 0u);
    choosePath(redIndex, path);
    chooseChannel(greenIndex, c.bitpix, {7});
    chooseChannel(blueIndex, c.bitpix, {8});

    ASSERT_TRUE(c.load(state, ui));

    // Every value, across the chunks and the pieces the load is cut into.
    const auto& red = state.imageData[redIndex];
    ASSERT_EQ(red.size(), count);
    size_t wrong = 0;
    while (wrong < count && red[wrong] == static_cast<int32_t>(big.stored[wrong])) ++wrong;
    EXPECT_EQ(wrong, count) << "first wrong value at " << wrong;
    EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{7});
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, EndtimeInTheFirstRecordDoesNotStartTheData) {
  std::vector<FitsKeyword> keywords = {bzero32768[0], {"ENDTIME", std::string("2021-03-04"), ""}};
  for (int i = 0; i < 40; ++i) keywords.push_back({"HIST" + std::to_string(i), (long long)i, ""});
  chooseAll(16, {Values{}, {-32768, 32767}, {-1}, {0}}, keywords);
  ASSERT_EQ(std::filesystem::file_size(state.imageInfo[redIndex].fileName), 3u * 2880);

  ASSERT_TRUE(loadAllImageData(state, ui));

  EXPECT_EQ(first(redIndex, 2), (std::vector<int32_t>{0, 65535}));
  EXPECT_EQ(state.imageData[redIndex].size(), 1440u);
}

TEST_F(PixelLoadingTest, HeaderClaimingAHugeImageLoadsOnlyTheDataPresent) {
  // 100000 x 100000 pixels claimed, one record of data present: a file
  // cfitsio would not leave so.
  auto path = scratch.file("claims.fit");
  std::string data(2880, '\0');
  data[0] = '\x7F';
  data[1] = '\xFF';
  writeFile(path, headerRecords({card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "2"),
                                 card("NAXIS1", "100000"), card("NAXIS2", "100000"), card("END")}) +
                      data);
  for (int c = redIndex; c <= blueIndex; ++c) choosePath(c, path);

  ASSERT_TRUE(loadAllImageDataFloat16(state, ui));

  EXPECT_EQ(state.imageData[blueIndex].size(), 1440u);
  EXPECT_EQ(state.imageData[blueIndex][0], 32767);
}

// Every loader on every kind of unusable file, in the green channel.
TEST_F(PixelLoadingTest, UnusableFileGivesAClearMessageAndFalse) {
  struct Loader {
    const char* name;
    int bitpix;
    std::function<bool(CalibrationState&, Ui&)> load;
    const char* suffix;
    std::vector<FitsKeyword> keywords;
    bool loadsPixels = true;  // false: writes the scaled copies only
  };
  const std::vector<Loader> loaders = {
      {"unsigned 16", 16, loadAllImageData, "... in function loadAllImageData", bzero32768},
      {"signed 16", 16, loadAllImageDataFloat16, "... in function loadAllImageDataFloat16", {}},
      {"integer 32", 32, loadAllImageDataInt32, "... in function loadAllImageDataInt32.", {}},
      {"float 32", -32, loadAllImageDataFloat32, "... in function loadAllImageDataFloat32.", {}},
      {"PixInsight copies", -32, copyTimes40k, "... in function copyTimes40k.", pixInsightWcs, false},
  };
  auto folder = scratch.file("folder.fit");
  std::filesystem::create_directory(folder);
  auto empty = scratch.file("empty.fit");
  writeFile(empty, "");
  auto cut = scratch.file("cut.fit");
  writeFile(cut, headerRecords({card("SIMPLE", "T"), card("BITPIX", "-32")}));
  auto missing = scratch.file("missing.fit");
  struct Input {
    const char* name;
    std::string path;
    std::string message;
  };
  const std::vector<Input> inputs = {
      {"missing file", missing.string(),
       "Cannot open file \"" + missing.string() + "\". No such file or directory"},
      {"folder", folder.string(), "Cannot open file \"" + folder.string() + "\". Is a directory"},
      {"unreadable file", "/proc/self/mem", "Cannot read file \"/proc/self/mem\". Input/output error"},
      {"0-byte file", empty.string(), "The file \"" + empty.string() + "\" ends inside its FITS header"},
      {"header without END", cut.string(), "The file \"" + cut.string() + "\" ends inside its FITS header"},
  };
  for (const Loader& loader : loaders) {
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::string(loader.name) + ", " + input.name);
      Values one = {loader.bitpix == -32 ? 0.5 : 5.0};
      chooseAll(loader.bitpix, {Values{}, one, one, one}, loader.keywords);
      state.imageInfo[greenIndex].fileName = input.path;
      ui.setText(Control::Edit2, input.path);
      state.imageData[blueIndex] = {-7};
      ui.clearEvents();

      EXPECT_FALSE(loader.load(state, ui));

      EXPECT_EQ(ui.messages(), std::vector<std::string>{input.message + loader.suffix});
      if (loader.loadsPixels) {
        EXPECT_EQ(state.imageData[redIndex].size(), loader.bitpix == 16 ? 1440u : 720u);
        EXPECT_EQ(state.imageData[blueIndex], std::vector<int32_t>{-7});
      }
    }
  }
}

// --- re-use of 32-bit float pixels ---

TEST_F(PixelLoadingTest, FloatPixelsAreKeptForTheSameFilesAndReloadedWhenOneChanges) {
  chooseAll(-32, {Values{}, {10}, {20}, {30}});
  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));
  EXPECT_EQ(state.pixelFileSet, fileSetKey(ui));

  // The same four files: nothing is read, even when a file went away.
  std::filesystem::remove(state.imageInfo[redIndex].fileName);
  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));
  EXPECT_EQ(first(redIndex, 1), std::vector<int32_t>{10});

  // Another green file: all three are read again.
  chooseAll(-32, {Values{}, {11}, {21}, {31}});
  chooseChannel(greenIndex, -32, {22}, {}, "other_green.fit");
  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));
  EXPECT_EQ(first(redIndex, 1), std::vector<int32_t>{11});
  EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{22});
  EXPECT_EQ(state.pixelFileSet, fileSetKey(ui));
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, PixelsOverwrittenByAnotherLoadAreNotTakenForKeptOnes) {
  auto chooseFloatSet = [&] {
    chooseChannel(redIndex, -32, {10}, {}, "float_r.fit");
    chooseChannel(greenIndex, -32, {20}, {}, "float_g.fit");
    chooseChannel(blueIndex, -32, {30}, {}, "float_b.fit");
  };
  chooseFloatSet();
  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));

  // A signed 16-bit set takes the arrays over.
  chooseChannel(redIndex, 16, {1}, {}, "int_r.fit");
  chooseChannel(greenIndex, 16, {2}, {}, "int_g.fit");
  chooseChannel(blueIndex, 16, {3}, {}, "int_b.fit");
  ASSERT_TRUE(loadAllImageDataFloat16(state, ui));
  EXPECT_EQ(state.pixelFileSet, "");

  chooseFloatSet();
  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));
  EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{20});

  // A failed float load of other files leaves no key behind either.
  chooseChannel(greenIndex, -32, {std::numeric_limits<double>::infinity()}, {}, "bad_g.fit");
  EXPECT_FALSE(loadAllImageDataFloat32(state, ui));
  EXPECT_EQ(state.pixelFileSet, "");
  chooseFloatSet();
  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));
  EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{20});
}

TEST_F(PixelLoadingTest, FileChosenWhileTheLoadLetsTheWindowRunWaitsForTheNextLoad) {
  chooseAll(-32, {Values{}, {10}, {20}, {30}});
  std::string keyAtStart = fileSetKey(ui);
  auto other = write("other.fit", headerOnly({}, -32));
  bool chosen = false;
  ui.onProcessMessages = [&] {
    if (chosen) return;
    chosen = true;
    state.imageInfo[greenIndex].fileName = other.string();
    ui.setText(Control::Edit2, other.string());
  };

  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));

  ASSERT_TRUE(chosen);
  EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{20});
  EXPECT_EQ(state.pixelFileSet, keyAtStart);
}

TEST_F(PixelLoadingTest, EveryLoaderLetsTheWindowRun) {
  struct Loader {
    int bitpix;
    bool (*load)(CalibrationState&, Ui&);
  };
  for (Loader loader : {Loader{16, loadAllImageData}, Loader{16, loadAllImageDataFloat16},
                        Loader{32, loadAllImageDataInt32}, Loader{-32, loadAllImageDataFloat32}}) {
    SCOPED_TRACE(loader.bitpix);
    chooseAll(loader.bitpix, {Values{}, {10}, {20}, {30}});
    state.pixelFileSet.clear();
    int before = ui.processMessagesCount();
    ASSERT_TRUE(loader.load(state, ui));
    EXPECT_GT(ui.processMessagesCount(), before);
  }
}

// --- PixInsight data ---

TEST_F(PixelLoadingTest, PixInsightIntegersAreRefused) {
  const std::string refusal =
      "Vellumar does not use PixInsight\n32-bit signed or unsigned integer files.\n\nTry 32-bit Floating "
      "Point.\n";
  struct Case {
    const char* name;
    std::vector<FitsKeyword> keywords;
    bool forced;
  };
  for (const Case& c : std::vector<Case>{{"detected", pixInsightWcs, false}, {"forced", {}, true}}) {
    SCOPED_TRACE(c.name);
    chooseAll(32, {Values{}, {1}, {2}, {3}}, c.keywords);
    ui.setChecked(Control::forcePixInsight, c.forced);
    state.imageData[redIndex] = {-7};
    ui.clearEvents();

    EXPECT_FALSE(loadAllImageDataInt32(state, ui));

    EXPECT_EQ(ui.messages(), std::vector<std::string>{refusal});
    EXPECT_EQ(state.imageData[redIndex], std::vector<int32_t>{-7});
    EXPECT_TRUE(state.imageData[greenIndex].empty());
  }
}

// The stored values of a FITS file as 32-bit floats, read by cfitsio.
std::vector<float> readFloatsWithCfitsio(const std::filesystem::path& path, int* bitpix) {
  int status = 0;
  fitsfile* f = nullptr;
  fits_open_file(&f, path.c_str(), READONLY, &status);
  long axes[2] = {0, 0};
  int naxis = 0;
  fits_get_img_param(f, 2, bitpix, &naxis, axes, &status);
  std::vector<float> values(static_cast<size_t>(axes[0] * axes[1]));
  int anyNull = 0;
  fits_read_img(f, TFLOAT, 1, static_cast<LONGLONG>(values.size()), nullptr, values.data(), &anyNull,
                &status);
  fits_close_file(f, &status);
  if (status != 0) throw std::runtime_error("cfitsio cannot read " + path.string());
  return values;
}

TEST_F(PixelLoadingTest, CopiesScaledBy65000WithTheHeaderUnchanged) {
  const std::array<Values, 4> stored = {Values{}, {0.0, 0.5, 1.0, 0.25}, {1.0, 1e-5}, {-0.5, -1.0}};
  chooseAll(-32, stored, pixInsightWcs);
  // A copy left from before is replaced.
  writeFile(scratch.file("red_temp_Vell.FIT"), std::string(5 * 2880, 'x'));

  ASSERT_TRUE(copyTimes40k(state, ui));

  EXPECT_TRUE(ui.messages().empty());
  for (int c = redIndex; c <= blueIndex; ++c) {
    SCOPED_TRACE(c);
    auto copy = scratch.file(state.tempFileNames[c]);
    std::string original = readFile(state.imageInfo[c].fileName);
    std::string written = readFile(copy);
    ASSERT_EQ(written.size(), original.size());
    EXPECT_EQ(written.substr(0, 2880), original.substr(0, 2880));
    int bitpix = 0;
    std::vector<float> values = readFloatsWithCfitsio(copy, &bitpix);
    EXPECT_EQ(bitpix, -32);
    ASSERT_EQ(values.size(), stored[c].size());
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i], static_cast<float>(stored[c][i]) * 65000.0f) << i;
  }
}

TEST_F(PixelLoadingTest, CopyOfDataCutShortIsPaddedWithZeroBytes) {
  chooseAll(-32, {Values{}, {0.5, 1.0}, {0.5}, {0.5}}, pixInsightWcs);
  // Header and two values only: a file cfitsio would not leave so.
  std::string cutShort = readFile(state.imageInfo[redIndex].fileName).substr(0, 2880 + 8);
  writeFile(state.imageInfo[redIndex].fileName, cutShort);
  // Cut after it was chosen: chosen again, as the run refuses a changed file.
  ASSERT_TRUE(loadFitsHeader(state, ui, redIndex));

  ASSERT_TRUE(copyTimes40k(state, ui));

  std::string written = readFile(scratch.file("red_temp_Vell.FIT"));
  ASSERT_EQ(written.size(), 2u * 2880);
  EXPECT_EQ(written.substr(0, 2880), cutShort.substr(0, 2880));
  // 0.5 * 65000 = 32500 = 0x46FDE800; 65000 = 0x477DE800.
  EXPECT_EQ(written.substr(2880, 8), std::string("\x46\xFD\xE8\x00\x47\x7D\xE8\x00", 8));
  EXPECT_EQ(written.substr(2888), std::string(2880 - 8, '\0'));
}

TEST_F(PixelLoadingTest, GreenAboveOneIsRefusedAfterTheRedCopyWasWritten) {
  chooseAll(-32, {Values{}, {1.0}, {0.2, 1.0001}, {0.3}}, pixInsightWcs);

  EXPECT_FALSE(copyTimes40k(state, ui));

  EXPECT_EQ(ui.messages(), std::vector<std::string>{
                               "The green data are not within the floating-point range of 0.0 to 1.00."});
  EXPECT_TRUE(std::filesystem::exists(scratch.file("red_temp_Vell.FIT")));
  EXPECT_FALSE(std::filesystem::exists(scratch.file("green_temp_Vell.FIT")));
  EXPECT_FALSE(std::filesystem::exists(scratch.file("blue_temp_Vell.FIT")));
}

TEST_F(PixelLoadingTest, PixInsightFloatsAreLoadedFromTheScaledCopies) {
  chooseAll(-32, {Values{}, {0.5, 1.0, 1e-5, 0.25}, {0.1}, {0.0}}, pixInsightWcs);

  ASSERT_TRUE(loadAllImageDataFloat32(state, ui));

  EXPECT_EQ(first(redIndex, 4), (std::vector<int32_t>{32500, 65000, 1, 16250}));
  EXPECT_EQ(first(greenIndex, 1), std::vector<int32_t>{6500});
  EXPECT_TRUE(ui.checked(Control::forcePixInsight));
  EXPECT_EQ(state.pixelFileSet, fileSetKey(ui));
  EXPECT_TRUE(std::filesystem::exists(scratch.file("blue_temp_Vell.FIT")));
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PixelLoadingTest, PixInsightFloatsOutOfRangeLoadNothing) {
  chooseAll(-32, {Values{}, {0.5}, {1.0001}, {0.5}}, pixInsightWcs);
  state.imageData[redIndex] = {-7};
  state.pixelFileSet = "earlier files";

  EXPECT_FALSE(loadAllImageDataFloat32(state, ui));

  EXPECT_EQ(ui.messages(), std::vector<std::string>{
                               "The green data are not within the floating-point range of 0.0 to 1.00."});
  EXPECT_EQ(state.imageData[redIndex], std::vector<int32_t>{-7});
  EXPECT_EQ(state.pixelFileSet, "earlier files");
}

}  // namespace
}  // namespace vellumar::testing
