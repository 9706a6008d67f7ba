// The bytes of the calibrated images, form by form: every file of a save of
// a generated field holds exactly the bytes a save of the same field made
// before the save was spread over the cores, took the sky level from the
// run's grid and wrote its pixels itself. The checksums below were taken
// from the files that earlier save wrote; only the set identifier, which
// differs in every save, is set to zeros before the checksum.
#include <gtest/gtest.h>

#include <array>
#include <regex>

#include "cli/cli_harness.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;

// FNV-1a of the file's bytes, its "HISTORY Set <16 hex digits>" made zeros.
uint64_t maskedChecksum(const std::filesystem::path& path) {
  std::string bytes = readFile(path);
  static const std::regex set("HISTORY Set [0-9a-f]{16}");
  std::smatch found;
  std::string::const_iterator from = bytes.begin();
  int sets = 0;
  while (std::regex_search(from, std::string::const_iterator(bytes.end()), found, set)) {
    size_t at = static_cast<size_t>(found[0].first - bytes.begin()) + 12;
    bytes.replace(at, 16, std::string(16, '0'));
    from = bytes.begin() + static_cast<std::ptrdiff_t>(at + 16);
    ++sets;
  }
  EXPECT_EQ(sets, 1) << path;
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

struct BytesCase {
  const char* name;
  FieldOptions options;
  std::vector<std::string> before;  // actions before the files are chosen
  std::vector<std::string> chosen;  // after them
  std::array<uint64_t, 4> sums;     // rgb, red, green, blue
};

FieldOptions withFormat(PixelFormat format, double gain = 1.0) {
  FieldOptions options;
  options.format = format;
  options.gain = gain;
  return options;
}

FieldOptions floatWithBlanks() {
  FieldOptions options = withFormat(PixelFormat::Float32);
  options.blankBorder = 40;
  options.blankStrip = 6;
  return options;
}

FieldOptions mirroredUnsolved() {
  FieldOptions options;
  options.mirrorRgb = true;
  options.plateSolveColours = false;
  return options;
}

const std::vector<std::string> smallLimits = {"--set",         "edMinMag=16.0", "--set",
                                              "edMaxMag=19.0", "--set",         "minStar=50"};

class SavedBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(SavedBytes, AreThoseOfTheEarlierSave) {
  const BytesCase& c = GetParam();
  Scene scene(c.options);
  ScratchFolder out;
  CliResult run;
  if (c.options.colourCube) {
    std::vector<std::string> args = {"--folder", scene.program.path().string()};
    args.insert(args.end(), c.before.begin(), c.before.end());
    args.insert(args.end(), {"--rgb", scene.field.cube.string()});
    args.insert(args.end(), c.chosen.begin(), c.chosen.end());
    args.insert(args.end(), {"--calibrate", "--save-calibrated", out.path().string(), "--json"});
    run = runCli(args);
  } else {
    run = scene.calibrate(c.before, {"--save-calibrated", out.path().string()}, c.chosen);
  }
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  const std::string stem =
      (c.options.colourCube ? scene.field.cube : scene.field.red).stem().string() + "_calibrated_";
  const char* const parts[] = {"rgb", "red", "green", "blue"};
  std::string found;
  for (int k = 0; k < 4; ++k) {
    uint64_t sum = maskedChecksum(out.file(stem + parts[k] + ".fits"));
    found += (k ? ", " : "") + std::to_string(sum) + "ull";
    EXPECT_EQ(sum, c.sums[k]) << parts[k];
  }
  if (HasFailure()) ADD_FAILURE() << c.name << ": {" << found << "}";
}

INSTANTIATE_TEST_SUITE_P(Forms, SavedBytes,
                         ::testing::Values(
                             // The sky from the grid: unsigned and signed 16-bit, 32-bit values
                             // beyond 16 bits and beyond a float's whole numbers, 8-bit data
                             // (loaded at another scale), scaled 16-bit data, floats with blank
                             // pixels, a colour image's planes.
                             BytesCase{"unsigned16",
                                       FieldOptions{},
                                       {},
                                       {},
                                       {18104325023741353594ull, 697548941141063691ull,
                                        5031523464992016422ull, 6419733701146122260ull}},
                             BytesCase{"unsigned16_bzero32767",
                                       [] {
                                         FieldOptions o;
                                         o.unsignedZero = 32767;
                                         return o;
                                       }(),
                                       {},
                                       {},
                                       {12334887323621227099ull, 17458664490767993626ull,
                                        8870849089026544310ull, 4276142480621286820ull}},
                             BytesCase{"signed16",
                                       withFormat(PixelFormat::Signed16),
                                       {},
                                       {},
                                       {17801598140103874983ull, 9320578348657892764ull,
                                        18325345722550657174ull, 8806134728720912142ull}},
                             BytesCase{"integer32_wide",
                                       withFormat(PixelFormat::Integer32, 20000.0),
                                       {},
                                       {},
                                       {17865967180114825191ull, 12588674854965556482ull,
                                        10781810277451599417ull, 287478377367097627ull}},
                             BytesCase{"unsigned8",
                                       withFormat(PixelFormat::Unsigned8, 0.05),
                                       {},
                                       {},
                                       {17024274315864596371ull, 1662886672785218274ull,
                                        2728006355096219951ull, 12287799793618557097ull}},
                             BytesCase{"scaled16",
                                       withFormat(PixelFormat::Scaled16),
                                       {},
                                       {},
                                       {16003118384965518194ull, 10488583045633237756ull,
                                        14061474803504662839ull, 6784783276377377642ull}},
                             BytesCase{"float32_blanks",
                                       floatWithBlanks(),
                                       {},
                                       {},
                                       {254049128983444615ull, 1042616263959508368ull, 9691833359474063186ull,
                                        3753927512363859066ull}},
                             BytesCase{"colour_image",
                                       [] {
                                         FieldOptions o;
                                         o.colourCube = true;
                                         return o;
                                       }(),
                                       {},
                                       {},
                                       {5211621522171835615ull, 14076929093343429714ull,
                                        10562021556153351679ull, 3533410880905142929ull}},
                             // Cells of fewer than 2048 pixels (a fine grid on a small field).
                             BytesCase{"small_cells",
                                       smallFieldOptions(),
                                       [] {
                                         std::vector<std::string> a = smallLimits;
                                         a.insert(a.end(), {"--grid", "20"});
                                         return a;
                                       }(),
                                       {},
                                       {10988364314106644989ull, 16677506110628616702ull,
                                        1876237305699002240ull, 6005936911639785704ull}},
                             // No grid: the clipped median; the plate solution mirrored.
                             BytesCase{"star_centres_flipped",
                                       mirroredUnsolved(),
                                       {"--photometry", "centers"},
                                       {"--check", "flipForPixInsight=on"},
                                       {8981113498024203144ull, 5096605182486162239ull,
                                        8003844298785403079ull, 7878606380546089835ull}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
