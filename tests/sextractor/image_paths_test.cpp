// Which image paths SExtractor's command line can take, and the copies made
// for those it cannot.
#include <gtest/gtest.h>

#include <string>

#include "sextractor/image_paths.h"
#include "core/errors.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

struct SpecialCase {
  const char* name;
  std::string path;
  bool special;
};

class HasSpecialCharacters : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(HasSpecialCharacters, AllowsOnlyLettersDigitsAndSixMarks) {
  EXPECT_EQ(hasSpecialCharacters(GetParam().path), GetParam().special) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HasSpecialCharacters,
    ::testing::Values(SpecialCase{"empty_path", "", false},
                      SpecialCase{"plain_unix_path", "/home/ann/M_31-b.v2/red~1.fit", false},
                      SpecialCase{"colon_allowed", "/data/2024:10:01/r.fit", false},
                      SpecialCase{"blank", "/home/ann/my images/r.fit", true},
                      SpecialCase{"comma", "/home/ann/a,b.fit", true},
                      SpecialCase{"apostrophe", "/home/ann/Ann's/r.fit", true},
                      SpecialCase{"non_ascii_letter", "/home/ann/M\xc3\xa9sier/r.fit", true},
                      SpecialCase{"backslash", "C:\\images\\r.fit", true},
                      SpecialCase{"bracket", "/data/(old)/r.fit", true},
                      SpecialCase{"dollar", "/data/$HOME/r.fit", true},
                      SpecialCase{"semicolon", "/data/a;rm/r.fit", true},
                      SpecialCase{"tab", "/data/a\tb.fit", true}),
    [](const auto& info) { return std::string(info.param.name); });

class UsableImagePath : public ::testing::Test {
 protected:
  ScratchFolder program;
  ScratchFolder images;
};

TEST_F(UsableImagePath, APlainPathIsUsedAsItIsWithoutACopy) {
  std::string path = images.file("red.fit").string();
  writeFile(path, "red pixels");
  ASSERT_FALSE(hasSpecialCharacters(path)) << "the scratch folder's own path must be plain";
  EXPECT_EQ(usableImagePath(path, "rFlux_temp_vell.FIT", program.path()), path);
  EXPECT_FALSE(std::filesystem::exists(program.file("rFlux_temp_vell.FIT")));
}

TEST_F(UsableImagePath, APathWithABlankIsCopiedToTheTemporaryName) {
  std::filesystem::create_directory(images.file("my images"));
  std::string path = images.file("my images/red.fit").string();
  writeFile(path, "red pixels");
  EXPECT_EQ(usableImagePath(path, "rFlux_temp_vell.FIT", program.path()), "rFlux_temp_vell.FIT");
  EXPECT_EQ(readFile(program.file("rFlux_temp_vell.FIT")), "red pixels");

  // A later image that also needs the copy replaces the earlier one.
  std::string other = images.file("my images/other red.fit").string();
  writeFile(other, "other");
  EXPECT_EQ(usableImagePath(other, "rFlux_temp_vell.FIT", program.path()), "rFlux_temp_vell.FIT");
  EXPECT_EQ(readFile(program.file("rFlux_temp_vell.FIT")), "other");
}

TEST_F(UsableImagePath, ALongPathIsCopied) {
  std::filesystem::path folder = images.path();
  while (folder.string().size() <= longestCommandLinePath) folder /= std::string(40, 'd');
  std::filesystem::create_directories(folder);
  std::string path = (folder / "g.fit").string();
  writeFile(path, "green");
  ASSERT_GT(path.size(), longestCommandLinePath);
  EXPECT_EQ(usableImagePath(path, "gFlux_temp_vell.FIT", program.path()), "gFlux_temp_vell.FIT");
  EXPECT_EQ(readFile(program.file("gFlux_temp_vell.FIT")), "green");

  // Exactly at the limit the path itself is used.
  std::string atLimit = images.path().string() + "/";
  atLimit += std::string(longestCommandLinePath - atLimit.size(), 'x');
  ASSERT_EQ(atLimit.size(), longestCommandLinePath);
  EXPECT_EQ(usableImagePath(atLimit, "gFlux_temp_vell.FIT", program.path()), atLimit);
}

TEST_F(UsableImagePath, APathThatLooksLikeAnOptionIsCopied) {
  std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(images.path());
  writeFile(images.file("-CATALOG_NAME"), "blue");
  EXPECT_EQ(usableImagePath("-CATALOG_NAME", "bFlux_temp_vell.FIT", program.path()), "bFlux_temp_vell.FIT");
  EXPECT_EQ(readFile(program.file("bFlux_temp_vell.FIT")), "blue");
  std::filesystem::current_path(start);
}

TEST_F(UsableImagePath, AMissingImageThatNeedsACopyRaises) {
  EXPECT_THROW(usableImagePath(images.file("no such/r.fit").string(), "rFlux_temp_vell.FIT", program.path()),
               OperationError);
}

TEST(SExtractorCommandLine, JoinsTheImagesWithACommaAndNamesTheCatalogue) {
  EXPECT_EQ(sextractorCommandLine("/d/sum.fit", "rFlux_temp_vell.FIT", "r.txt"),
            "extract /d/sum.fit,rFlux_temp_vell.FIT -CATALOG_NAME r.txt");
}

TEST(SExtractorCommandLine, AddsTheSaturationLevelAndTheSeeingInPixels) {
  SExtractorSettings settings;
  settings.saturationLevel = 65535;
  EXPECT_EQ(sextractorCommandLine("s.fit", "g.fit", "g.txt", settings),
            "extract s.fit,g.fit -CATALOG_NAME g.txt -SATUR_LEVEL 65535");
  settings.saturationLevel = 1e20;
  settings.seeingFwhm = 7.125;
  EXPECT_EQ(sextractorCommandLine("s.fit", "b.fit", "b.txt", settings),
            "extract s.fit,b.fit -CATALOG_NAME b.txt -SATUR_LEVEL 1e+20 -PIXEL_SCALE 1 -SEEING_FWHM 7.125");
  EXPECT_EQ(commandLineNumber(2147483647), "2147483647");
  EXPECT_EQ(commandLineNumber(0.5), "0.5");
}

}  // namespace
}  // namespace vellumar
