// Options that cannot make a field are refused with a message naming what
// is wrong; a folder that cannot be made is reported; one seed gives the same
// files; the command line maps onto the options; and the executable's exit
// status tells success, failure and bad usage apart.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "field_fixture.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/command_line.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using synthetic::PlateSolution;

struct BadOptionCase {
  const char* name;
  std::function<void(FieldOptions&)> change;
  const char* messagePart;
};
void PrintTo(const BadOptionCase& c, std::ostream* out) { *out << c.name; }

class BadOptions : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadOptions, AreRefusedWithAMessageAndWriteNothing) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  GetParam().change(o);
  try {
    synthetic::generateField(o, scratch.path() / "out");
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Each, BadOptions,
    ::testing::Values(
        BadOptionCase{"ZeroWidth", [](FieldOptions& o) { o.width = 0; }, "image size"},
        BadOptionCase{"HugeImage", [](FieldOptions& o) { o.width = o.height = 30000; }, "image size"},
        BadOptionCase{"OtherUnsignedZero", [](FieldOptions& o) { o.unsignedZero = 32000; }, "BZERO"},
        BadOptionCase{"PixInsightIntegers",
                      [](FieldOptions& o) {
                        o.pixInsight = true;
                        o.format = PixelFormat::Integer32;
                      },
                      "PixInsight"},
        BadOptionCase{"NotANumber", [](FieldOptions& o) { o.noise = std::nan(""); }, "finite"},
        BadOptionCase{"Pole", [](FieldOptions& o) { o.centreDec = 90; }, "declination"},
        BadOptionCase{"ZeroScale", [](FieldOptions& o) { o.pixelScale = 0; }, "pixel scale"},
        BadOptionCase{"TinyFwhm", [](FieldOptions& o) { o.fwhm = 0.1; }, "FWHM"},
        BadOptionCase{"NegativeNoise", [](FieldOptions& o) { o.noise = -1; }, "noise"},
        BadOptionCase{"ZeroTrueFactor", [](FieldOptions& o) { o.trueBlue = 0; }, "true factors"},
        BadOptionCase{"NarrowColourWindow", [](FieldOptions& o) { o.bvMax = o.bvMin + 0.01; },
                      "colour window"},
        BadOptionCase{"NarrowMagnitudeWindow", [](FieldOptions& o) { o.magMax = o.magMin + 0.5; },
                      "magnitude window"},
        BadOptionCase{"NegativeCount", [](FieldOptions& o) { o.counts.offColour = -1; }, "negative"},
        BadOptionCase{"MoreCrowdedThanSolar", [](FieldOptions& o) { o.counts.crowded = o.counts.solar + 1; },
                      "crowded"},
        BadOptionCase{"NoUsableArea",
                      [](FieldOptions& o) {
                        o.width = 40;
                        o.height = 1000;
                      },
                      "dead-zone"},
        BadOptionCase{"NoBorderBand", [](FieldOptions& o) { o.height = 30; }, "dead-zone"},
        BadOptionCase{"BlankPixelsInIntegers", [](FieldOptions& o) { o.blankStrip = 10; }, "floating-point"},
        BadOptionCase{"BlankBorderOverTheWholeImage",
                      [](FieldOptions& o) {
                        o.format = PixelFormat::Float32;
                        o.blankBorder = 100;
                      },
                      "blank border"},
        BadOptionCase{"OutsideUnitInAdu",
                      [](FieldOptions& o) {
                        o.format = PixelFormat::Float32;
                        o.outsideUnit = 0.001;
                      },
                      "normalised"},
        BadOptionCase{"OutsideUnitAboveHalf",
                      [](FieldOptions& o) {
                        o.format = PixelFormat::Float64;
                        o.normalised = true;
                        o.outsideUnit = 0.6;
                      },
                      "between 0 and 0.5"},
        BadOptionCase{"BaseNameWithFolder", [](FieldOptions& o) { o.baseName = "../escape"; },
                      "plain file name"},
        BadOptionCase{"EmptyBaseName", [](FieldOptions& o) { o.baseName = ""; }, "plain file name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Generator, ReportsAFolderItCannotCreate) {
  ScratchFolder scratch;
  writeFile(scratch.file("taken"), "a file, not a folder");
  try {
    synthetic::generateField(smallField(), scratch.file("taken"));
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("taken"), std::string::npos) << e.what();
  }
}

TEST(Generator, SameSeedSameFilesOtherSeedOtherField) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  const auto first = synthetic::generateField(o, scratch.path() / "a");
  const auto again = synthetic::generateField(o, scratch.path() / "b");
  for (auto member :
       {&synthetic::SyntheticField::red, &synthetic::SyntheticField::wcs, &synthetic::SyntheticField::answer})
    EXPECT_EQ(readFile(first.*member), readFile(again.*member)) << (first.*member).filename();
  o.seed = 2;
  const auto other = synthetic::generateField(o, scratch.path() / "c");
  EXPECT_NE(readFile(first.answer), readFile(other.answer));
  EXPECT_NE(readFile(first.red), readFile(other.red));
}

TEST(Generator, ReplacesTheFilesOfAnEarlierField) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.format = PixelFormat::Float32;
  synthetic::generateField(o, scratch.path());
  o.format = PixelFormat::Signed16;
  const auto field = synthetic::generateField(o, scratch.path());
  // 240 x 200 shorts in whole 2880-byte records after the header.
  EXPECT_LT(std::filesystem::file_size(field.red), 240u * 200u * 4u);
}

struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const synthetic::CommandLine&)> check;
};
void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }

class CommandLineArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineArguments, SetTheOptions) {
  GetParam().check(synthetic::parseCommandLine(GetParam().arguments));
}

INSTANTIATE_TEST_SUITE_P(
    Each, CommandLineArguments,
    ::testing::Values(
        ArgumentsCase{"Defaults",
                      {"--out", "f"},
                      [](const auto& l) {
                        EXPECT_EQ(l.folder, "f");
                        EXPECT_EQ(l.options.format, PixelFormat::Unsigned16);
                        EXPECT_EQ(l.options.counts.solar, 120);
                      }},
        ArgumentsCase{"Unsigned32767",
                      {"--out", "f", "--format", "u16-32767"},
                      [](const auto& l) {
                        EXPECT_EQ(l.options.format, PixelFormat::Unsigned16);
                        EXPECT_EQ(l.options.unsignedZero, 32767);
                      }},
        ArgumentsCase{"PixInsight",
                      {"--out", "f", "--format", "pixinsight", "--plate", "cd"},
                      [](const auto& l) {
                        EXPECT_EQ(l.options.format, PixelFormat::Float32);
                        EXPECT_TRUE(l.options.pixInsight);
                        EXPECT_EQ(l.options.plateSolution, PlateSolution::CdMatrix);
                      }},
        ArgumentsCase{"Geometry",
                      {"--out", "f", "--width", "6000", "--height", "4000", "--ra", "359.5", "--dec",
                       "-12.25", "--rotation", "30", "--east-right", "--mirror", "--unsolved-colours"},
                      [](const auto& l) {
                        EXPECT_EQ(l.options.width, 6000);
                        EXPECT_EQ(l.options.height, 4000);
                        EXPECT_EQ(l.options.centreRa, 359.5);
                        EXPECT_EQ(l.options.centreDec, -12.25);
                        EXPECT_EQ(l.options.rotation, 30);
                        EXPECT_FALSE(l.options.eastLeft);
                        EXPECT_TRUE(l.options.mirrorRgb);
                        EXPECT_FALSE(l.options.plateSolveColours);
                      }},
        ArgumentsCase{"SkyOneOrThree",
                      {"--out", "f", "--sky", "500", "--sky", "1,2,3"},
                      [](const auto& l) {
                        EXPECT_EQ(l.options.skyRed, 1);
                        EXPECT_EQ(l.options.skyGreen, 2);
                        EXPECT_EQ(l.options.skyBlue, 3);
                      }},
        ArgumentsCase{
            "Counts",
            {"--out", "f", "--solar", "4000", "--crowded", "0", "--off-colour", "7", "--seed", "99"},
            [](const auto& l) {
              EXPECT_EQ(l.options.counts.solar, 4000);
              EXPECT_EQ(l.options.counts.crowded, 0);
              EXPECT_EQ(l.options.counts.offColour, 7);
              EXPECT_EQ(l.options.seed, 99u);
            }},
        ArgumentsCase{"BenchmarkThenChanges",
                      {"--out", "f", "--benchmark", "--format", "s16"},
                      [](const auto& l) {
                        EXPECT_EQ(l.options.width, 6000);
                        EXPECT_EQ(l.options.counts.total(), 5000);
                        EXPECT_EQ(l.options.format, PixelFormat::Signed16);
                      }},
        ArgumentsCase{"BlankPixelsAndValuesOutsideZeroToOne",
                      {"--out", "f", "--format", "f32-normalised", "--blank-border", "20", "--blank-strip", "8",
                       "--outside-unit", "0.001"},
                      [](const auto& l) {
                        EXPECT_EQ(l.options.blankBorder, 20);
                        EXPECT_EQ(l.options.blankStrip, 8);
                        EXPECT_EQ(l.options.outsideUnit, 0.001);
                      }},
        ArgumentsCase{"Catalogues",
                      {"--out", "f", "--gaia", "--catalogue-errors", "--date-obs", "2030-01-01T00:00:00",
                       "--proper-motion", "5000"},
                      [](const auto& l) {
                        EXPECT_TRUE(l.options.gaiaAnswer);
                        EXPECT_TRUE(l.options.catalogueErrors);
                        EXPECT_EQ(l.options.observationDate, "2030-01-01T00:00:00");
                        EXPECT_EQ(l.options.properMotion, 5000.0);
                      }},
        ArgumentsCase{"HelpWithoutFolder", {"--help"}, [](const auto& l) { EXPECT_TRUE(l.help); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* messagePart;
};
void PrintTo(const UsageErrorCase& c, std::ostream* out) { *out << c.name; }

class CommandLineErrors : public ::testing::TestWithParam<UsageErrorCase> {};

TEST_P(CommandLineErrors, NameTheOffendingArgument) {
  try {
    synthetic::parseCommandLine(GetParam().arguments);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Each, CommandLineErrors,
    ::testing::Values(UsageErrorCase{"NoFolder", {"--width", "10"}, "--out"},
                      UsageErrorCase{"UnknownOption", {"--out", "f", "--colour"}, "--colour"},
                      UsageErrorCase{"MissingValue", {"--out", "f", "--width"}, "needs a value"},
                      UsageErrorCase{"NotANumber", {"--out", "f", "--noise", "ten"}, "\"ten\""},
                      UsageErrorCase{"TrailingCharacters", {"--out", "f", "--fwhm", "3px"}, "\"3px\""},
                      UsageErrorCase{"FractionalCount", {"--out", "f", "--solar", "2.5"}, "whole number"},
                      UsageErrorCase{"UnknownFormat", {"--out", "f", "--format", "u12"}, "\"u12\""},
                      UsageErrorCase{"TwoSkyLevels", {"--out", "f", "--sky", "1,2"}, "three"}),
    [](const auto& info) { return std::string(info.param.name); });

RunResult runTool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), std::string(VELLUMAR_BINARY_DIR) + "/bin/vellumar-synthetic-sky");
  return runProgram(arguments);
}

TEST(Executable, WritesAFieldAndPrintsItsSummary) {
  ScratchFolder scratch;
  const auto run = runTool({"--out", scratch.path().string(), "--width", "240", "--height", "200", "--solar",
                            "12", "--crowded", "2", "--green", "1.1"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("expected-gFact 1.0230\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("stars-solar 12\n"), std::string::npos) << run.output;
  for (const char* name :
       {"field_red.fit", "field_green.fit", "field_blue.fit", "field_wcs.fit", "field_nomad.tsv"})
    EXPECT_TRUE(std::filesystem::exists(scratch.file(name))) << name;
}

TEST(Executable, ExitStatusTellsBadUsageFromFailure) {
  ScratchFolder scratch;
  EXPECT_EQ(runTool({"--help"}).status, 0);
  const auto usage = runTool({"--width", "10"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.output.find("Usage:"), std::string::npos);
  EXPECT_EQ(runTool({"--out", scratch.path().string(), "--width", "5"}).status, 2);
  writeFile(scratch.file("taken"), "x");
  const auto failed = runTool({"--out", scratch.file("taken").string()});
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("Cannot create the folder"), std::string::npos) << failed.output;
}

}  // namespace
}  // namespace vellumar::testing
