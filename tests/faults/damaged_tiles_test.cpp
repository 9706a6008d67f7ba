// Damaged tile-compressed images, each chosen as all four images of a
// calibration by vellumar-cli. Every damage that made cfitsio read past a
// tile's bytes (cut Rice, HCOMPRESS and PLIO codes, an HCOMPRESS code
// claiming a larger tile), grow its buffer without end (cut gzip data) or
// divide by zero (a Rice block size of 0), and every damage a checksum
// finds, is refused with its reason within a minute; a file that is fine,
// or whose damage no check can see, is read. The fixtures are the small
// field's red image compressed by cfitsio (vellumar-corrupted-tiles' forms).
#include <gtest/gtest.h>

#include <fitsio.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_harness.h"
#include "cli_process.h"
#include "corrupted_tiles/corrupted_tiles.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

namespace fs = std::filesystem;
using corrupted::BaseForm;
using corrupted::Checksums;
using synthetic::PixelFormat;

const BaseForm rice{"rice", RICE_1}, gzip1{"gzip1", GZIP_1}, gzip2{"gzip2", GZIP_2},
    hcompress{"hcompress", HCOMPRESS_1}, plio{"plio", PLIO_1};

struct DamageRow {
  const char* name;
  BaseForm form;
  PixelFormat format;
  Checksums checksums;
  // The damaged file's bytes, from the undamaged file.
  std::function<std::string(const fs::path&)> damage;
  // How the first message begins after "<prefix> "<file>": "; empty when
  // the file is read (the calibration succeeds).
  std::string reason;
  std::string prefix = "Cannot read the pixels of";
};

std::ostream& operator<<(std::ostream& out, const DamageRow& row) { return out << row.name; }

std::string undamaged(const fs::path& base) { return readFile(base); }

// The bytes of `base` with one header card's text replaced.
std::function<std::string(const fs::path&)> replacing(std::string from, std::string to) {
  return [from, to](const fs::path& base) {
    std::string bytes = readFile(base);
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
}

synthetic::FieldOptions smallField(PixelFormat format) {
  synthetic::FieldOptions options;
  options.width = 200;
  options.height = 150;
  options.format = format;
  options.counts = {.solar = 12, .border = 2, .offImage = 2, .offColour = 3, .offMagnitude = 2, .crowded = 2};
  return options;
}

class DamagedTiles : public ::testing::TestWithParam<DamageRow> {};

TEST_P(DamagedTiles, AreRefusedWithTheirReasonOrRead) {
  const DamageRow& row = GetParam();
  Scene scene(smallField(row.format));
  const fs::path base = scene.images.file("base.fits.fz");
  corrupted::compressImage(scene.field.red, base, row.form, row.checksums);
  const fs::path file = scene.images.file("damaged.fits.fz");
  writeFile(file, row.damage(base));

  CliProcess cli({"--folder", scene.program.path().string(), "--red", file.string(), "--green", file.string(),
                  "--blue", file.string(), "--wcs", file.string(), "--calibrate", "--json"});
  ASSERT_TRUE(cli.waitFor(std::chrono::minutes(1))) << "still running after a minute";
  EXPECT_EQ(cli.errors.find("Sanitizer"), std::string::npos) << cli.errors;
  const std::vector<std::string> messages = jsonMessages(cli.output);
  if (row.reason.empty()) {
    EXPECT_EQ(cli.exitStatus, 0) << cli.output;
    EXPECT_TRUE(messages.empty()) << messages.front().substr(0, 300);
    return;
  }
  EXPECT_EQ(cli.exitStatus, 1);
  ASSERT_FALSE(messages.empty()) << cli.output;
  const std::string expected = row.prefix + " \"" + file.string() + "\": " + row.reason;
  EXPECT_EQ(messages.front().substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedTiles,
    ::testing::Values(
        // Codes cut short: cfitsio's decoders read past them, and cut gzip
        // data made it grow its buffer for ever.
        DamageRow{"RiceCodeCut", rice, PixelFormat::Unsigned16, Checksums::none,
                  [](const fs::path& b) { return corrupted::withDescriptor(b, 2, 3, -1); },
                  "tile 2 of its compressed image cannot be decompressed: its Rice code ends before its 200 pixels do"},
        DamageRow{"GzipCodeCut", gzip1, PixelFormat::Unsigned16, Checksums::none,
                  [](const fs::path& b) { return corrupted::withDescriptor(b, 5, 40, -1); },
                  "tile 5 of its compressed image cannot be decompressed: its gzip data end before their stream does"},
        DamageRow{"ShuffledGzipCodeCut", gzip2, PixelFormat::Float32, Checksums::none,
                  [](const fs::path& b) { return corrupted::withDescriptor(b, 64, 12, -1); },
                  "tile 64 of its compressed image cannot be decompressed: its gzip data end before their stream "
                  "does"},
        DamageRow{"HcompressCodeCut", hcompress, PixelFormat::Unsigned16, Checksums::none,
                  [](const fs::path& b) { return corrupted::withDescriptor(b, 1, 10, -1); },
                  "tile 1 of its compressed image cannot be decompressed: its HCOMPRESS data end before its 3200 "
                  "pixels do"},
        DamageRow{"PlioCodeCut", plio, PixelFormat::Integer32, Checksums::none,
                  [](const fs::path& b) { return corrupted::withDescriptor(b, 7, 4, -1); },
                  "tile 7 of its compressed image cannot be decompressed: its PLIO line list is shorter than it says"},
        // An HCOMPRESS code claiming 256 rows where its tile has 16: cfitsio
        // would write them all.
        DamageRow{"HcompressLargerTile", hcompress, PixelFormat::Unsigned16, Checksums::none,
                  [](const fs::path& b) { return corrupted::withCodeBytes(b, 1, 2, std::string("\0\0\1\0", 4)); },
                  "tile 1 of its compressed image cannot be decompressed: its HCOMPRESS data are for 200 x 256 "
                  "pixels, not the tile's 200 x 16"},
        DamageRow{"RiceUnknownBlockCode", rice, PixelFormat::Integer32, Checksums::none,
                  [](const fs::path& b) { return corrupted::withCodeBytes(b, 3, 4, "\xFF"); },
                  "tile 3 of its compressed image cannot be decompressed: its Rice code holds a block code that no "
                  "Rice coder writes"},
        DamageRow{"OffsetOutsideTheHeap", rice, PixelFormat::Unsigned16, Checksums::none,
                  [](const fs::path& b) { return corrupted::withDescriptor(b, 2, -1, 1 << 30); },
                  "tile 2 of its compressed image lies outside the compressed data"},
        DamageRow{"FileCutShort", rice, PixelFormat::Unsigned16, Checksums::both,
                  [](const fs::path& b) {
                    const std::string bytes = readFile(b);
                    return bytes.substr(0, bytes.size() - 2890);
                  },
                  "the file ends inside its compressed image"},
        // An HCOMPRESS image called a Rice one: cfitsio takes its scale of 0
        // for the block size and divides by it.
        DamageRow{"RiceBlockSizeZero", hcompress, PixelFormat::Unsigned16, Checksums::none,
                  replacing("ZCMPTYPE= 'HCOMPRESS_1'", "ZCMPTYPE= 'RICE_1'     "),
                  "ZVAL1 (0.0000000E+00) is no Rice block size", "Cannot read part 2 of"},
        // What the checksums find: a changed byte of a code, and (through
        // the image's own checksum) a changed first value, which decodes.
        DamageRow{"DataChecksum", rice, PixelFormat::Unsigned16, Checksums::both,
                  [](const fs::path& b) { return corrupted::withCodeBytes(b, 3, 1, "\x77"); },
                  "its data do not match their checksum (DATASUM): the file is damaged"},
        DamageRow{"ImageChecksum", rice, PixelFormat::Unsigned16, Checksums::imageOnly,
                  [](const fs::path& b) { return corrupted::withCodeBytes(b, 2, 0, "\x12\x34"); },
                  "its pixels do not match their checksum (ZDATASUM): the file is damaged"},
        // Read: the same damage without a checksum, and files that are fine.
        DamageRow{"UnseenWithoutChecksums", rice, PixelFormat::Unsigned16, Checksums::none,
                  [](const fs::path& b) { return corrupted::withCodeBytes(b, 2, 0, "\x82\x34"); }, ""},
        DamageRow{"FineRice", rice, PixelFormat::Unsigned16, Checksums::both, undamaged, ""},
        DamageRow{"FineGzip", gzip1, PixelFormat::Float32, Checksums::both, undamaged, ""},
        DamageRow{"FineShuffledGzip", gzip2, PixelFormat::Integer32, Checksums::imageOnly, undamaged, ""},
        DamageRow{"FineHcompress", hcompress, PixelFormat::Unsigned16, Checksums::both, undamaged, ""},
        DamageRow{"FinePlio", plio, PixelFormat::Integer32, Checksums::both, undamaged, ""}),
    [](const ::testing::TestParamInfo<DamageRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
