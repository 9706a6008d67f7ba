// The bytes of the calibrated images, form by form: the pixels of every file
// of a save of a generated field are exactly those a save of the same field
// wrote before the save was spread over the cores, took the sky level from
// the run's grid and wrote its pixels itself (the checksums of the data
// units below were taken from the files that earlier save wrote), and each
// whole file, header and fill included, is byte for byte what cfitsio
// writes when given the file's own cards and pixels in one go.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "cli/cli_harness.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;

constexpr size_t fitsRecord = 2880;

// Where the data unit of a file of one header begins: after the record that
// holds the END card.
size_t dataStart(const std::string& bytes) {
  for (size_t at = 0; at + 80 <= bytes.size(); at += 80)
    if (bytes.compare(at, 80, "END" + std::string(77, ' ')) == 0) return (at / fitsRecord + 1) * fitsRecord;
  ADD_FAILURE() << "no END card";
  return bytes.size();
}

// FNV-1a of the bytes of the file's data unit.
uint64_t dataChecksum(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = dataStart(bytes); i < bytes.size(); ++i)
    hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return hash;
}

// The file as cfitsio writes it, in memory, given the saved file's own cards
// (those its image creation does not write itself) and its pixels at once.
std::string writtenByCfitsio(const std::filesystem::path& saved) {
  int status = 0, bitpix = 0, naxis = 0, count = 0;
  long axes[3] = {1, 1, 1};
  fitsfile* in = nullptr;
  fits_open_diskfile(&in, saved.c_str(), READONLY, &status);
  fits_get_img_param(in, 3, &bitpix, &naxis, axes, &status);
  fits_get_hdrspace(in, &count, nullptr, &status);
  std::vector<std::string> cards;
  for (int i = 1; i <= count; ++i) {
    char card[FLEN_CARD] = {};
    fits_read_record(in, i, card, &status);
    cards.push_back(card);
  }
  std::vector<float> pixels(static_cast<size_t>(axes[0] * axes[1] * (naxis == 3 ? axes[2] : 1)));
  int anyNull = 0;
  fits_read_img(in, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), nullptr, pixels.data(), &anyNull,
                &status);
  fits_close_file(in, &status);

  size_t size = fitsRecord;
  void* memory = std::malloc(size);
  fitsfile* out = nullptr;
  fits_create_memfile(&out, &memory, &size, fitsRecord, std::realloc, &status);
  fits_create_img(out, FLOAT_IMG, naxis, axes, &status);
  int made = 0;
  fits_get_hdrspace(out, &made, nullptr, &status);
  for (size_t i = static_cast<size_t>(made); i < cards.size(); ++i)
    fits_write_record(out, cards[i].c_str(), &status);
  fits_write_img(out, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
  LONGLONG headerStart = 0, dataBegin = 0, dataEnd = 0;
  fits_get_hduaddrll(out, &headerStart, &dataBegin, &dataEnd, &status);
  fits_close_file(out, &status);
  EXPECT_EQ(status, 0) << "cfitsio, for " << saved;
  std::string bytes(static_cast<const char*>(memory), status ? 0 : static_cast<size_t>(dataEnd));
  std::free(memory);
  return bytes;
}

struct BytesCase {
  const char* name;
  FieldOptions options;
  std::vector<std::string> before;  // actions before the files are chosen
  std::vector<std::string> chosen;  // after them
  std::array<uint64_t, 4> sums;     // of the data units: rgb, red, green, blue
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
    const std::filesystem::path file = out.file(stem + parts[k] + ".fits");
    const std::string bytes = readFile(file);
    uint64_t sum = dataChecksum(bytes);
    found += (k ? ", " : "") + std::to_string(sum) + "ull";
    EXPECT_EQ(sum, c.sums[k]) << parts[k];
    const std::string expected = writtenByCfitsio(file);
    size_t differ = std::mismatch(bytes.begin(), bytes.begin() + std::min(bytes.size(), expected.size()),
                                  expected.begin())
                        .first -
                    bytes.begin();
    EXPECT_TRUE(bytes == expected) << parts[k] << ": " << bytes.size() << " bytes against cfitsio's "
                                   << expected.size() << ", the first difference at " << differ;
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
                                       {12846732261574091563ull, 8207592484355973918ull,
                                        16407243091098079011ull, 17772323103128338574ull}},
                             BytesCase{"unsigned16_bzero32767",
                                       [] {
                                         FieldOptions o;
                                         o.unsignedZero = 32767;
                                         return o;
                                       }(),
                                       {},
                                       {},
                                       {4504298150959031698ull, 3494360199316007327ull,
                                        12263541343966927675ull, 3092979107074114006ull}},
                             BytesCase{"signed16",
                                       withFormat(PixelFormat::Signed16),
                                       {},
                                       {},
                                       {9560835461220549798ull, 10316297846594017821ull,
                                        16293503631155766643ull, 15142329397100738100ull}},
                             BytesCase{"integer32_wide",
                                       withFormat(PixelFormat::Integer32, 20000.0),
                                       {},
                                       {},
                                       {7679903869704469204ull, 6874832322220600125ull,
                                        8796933231246290182ull, 15941575725495214667ull}},
                             BytesCase{"unsigned8",
                                       withFormat(PixelFormat::Unsigned8, 0.05),
                                       {},
                                       {},
                                       {16227175405801021346ull, 11300490874791825699ull,
                                        10731617879319681026ull, 935273421940299163ull}},
                             BytesCase{"scaled16",
                                       withFormat(PixelFormat::Scaled16),
                                       {},
                                       {},
                                       {9761227078961576084ull, 14343406705415625434ull,
                                        5987476508133695481ull, 1029495350809089567ull}},
                             BytesCase{"float32_blanks",
                                       floatWithBlanks(),
                                       {},
                                       {},
                                       {1043609843866479319ull, 436909786698192756ull, 4347296787602939606ull,
                                        3415809070587626081ull}},
                             BytesCase{"colour_image",
                                       [] {
                                         FieldOptions o;
                                         o.colourCube = true;
                                         return o;
                                       }(),
                                       {},
                                       {},
                                       {12846732261574091563ull, 8207592484355973918ull,
                                        16407243091098079011ull, 17772323103128338574ull}},
                             // Cells of fewer than 2048 pixels (a fine grid on a small field).
                             BytesCase{"small_cells",
                                       smallFieldOptions(),
                                       [] {
                                         std::vector<std::string> a = smallLimits;
                                         a.insert(a.end(), {"--grid", "20"});
                                         return a;
                                       }(),
                                       {},
                                       {4042917287891712814ull, 14819982587699346601ull,
                                        17828335837108138419ull, 5897139613018378180ull}},
                             // No grid: the clipped median; the plate solution mirrored.
                             BytesCase{"star_centres_flipped",
                                       mirroredUnsolved(),
                                       {"--photometry", "centers"},
                                       {"--check", "flipForPixInsight=on"},
                                       {16081819421190782998ull, 5622351235214404605ull,
                                        16271382250549030121ull, 4590148482748009182ull}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
