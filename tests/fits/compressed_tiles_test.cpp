// Tile-compressed images that are fine read exactly as cfitsio alone reads
// them, in every form fpack writes, with and without checksums.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <cmath>
#include <string>
#include <vector>

#include "corrupted_tiles/corrupted_tiles.h"
#include "fits/image_layout.h"
#include "fits/mono_copy.h"
#include "fits_fixture.h"

namespace vellumar::testing {
namespace {

using corrupted::BaseForm;
using corrupted::Checksums;

// An image whose values vary from pixel to pixel and row to row, with an
// odd width so that rows do not end on whole 4-byte words.
FitsImage variedImage(int bitpix, int width, int height) {
  FitsImage image;
  image.bitpix = bitpix;
  image.width = width;
  image.height = height;
  for (int i = 0; i < width * height; ++i)
    image.stored.push_back(bitpix < 0 ? 1000.0 + 37.25 * std::sin(i * 0.37) + (i % 13) : 500 + (static_cast<long long>(i) * 7919) % 3001);
  return image;
}

// The pixels as cfitsio alone reads them, as floats.
std::vector<float> cfitsioPixels(const std::filesystem::path& path, size_t count) {
  fitsfile* file = nullptr;
  int status = 0, type = 0, anyNull = 0;
  std::vector<float> values(count);
  fits_open_diskfile(&file, path.c_str(), READONLY, &status);
  fits_movabs_hdu(file, 2, &type, &status);
  fits_read_img(file, TFLOAT, 1, static_cast<LONGLONG>(count), nullptr, values.data(), &anyNull, &status);
  fits_close_file(file, &status);
  EXPECT_EQ(status, 0) << path;
  return values;
}

ImageLayout compressedLayout(int width, int height) {
  ImageLayout layout;
  layout.known = true;
  layout.hdu = 2;
  layout.compressed = true;
  layout.width = width;
  layout.height = height;
  return layout;
}

class CompressedTiles : public FitsTest {};

TEST_F(CompressedTiles, FineFilesReadAsCfitsioReadsThem) {
  const int width = 41, height = 30;
  for (int bitpix : {16, 32, -32}) {
    const auto source = write("source" + std::to_string(bitpix) + ".fit", variedImage(bitpix, width, height));
    for (const BaseForm& form : corrupted::formsFor(bitpix)) {
      for (Checksums sums : {Checksums::none, Checksums::both, Checksums::imageOnly}) {
        SCOPED_TRACE(form.name + " BITPIX " + std::to_string(bitpix) + " checksums " +
                     std::to_string(static_cast<int>(sums)));
        const auto path = scratch.file(form.name + std::to_string(bitpix) + "_" +
                                       std::to_string(static_cast<int>(sums)) + ".fits.fz");
        corrupted::compressImage(source, path, form, sums);
        const std::vector<float> read = readPlaneValues(path, compressedLayout(width, height), 1);
        EXPECT_EQ(read, cfitsioPixels(path, static_cast<size_t>(width * height)));
      }
    }
  }
}

}  // namespace
}  // namespace vellumar::testing
