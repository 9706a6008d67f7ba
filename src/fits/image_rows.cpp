#include "fits/image_rows.h"

#include <fitsio.h>

#include <limits>
#include <string>

#include "core/errors.h"
#include "fits/cfitsio_file.h"

namespace vellumar {

namespace {

PrimaryImageSize sizeOf(CfitsioFile& file) {
  int status = 0, axes = 0, bitpix = 0;
  long naxes[3] = {0, 0, 0};
  fits_get_img_param(file.get(), 3, &bitpix, &axes, naxes, &status);
  file.check(status, "Cannot read the image size of");
  if (axes < 2 || axes > 3 || naxes[0] <= 0 || naxes[1] <= 0)
    throw OperationError("The FITS file \"" + file.path().string() + "\" holds no image in its primary header");
  return {naxes[0], naxes[1]};
}

}  // namespace

PrimaryImageSize primaryImageSize(const std::filesystem::path& path) {
  CfitsioFile file = CfitsioFile::openForReading(path);
  return sizeOf(file);
}

std::vector<float> readPrimaryImageRows(const std::filesystem::path& path, long firstRow, long rows) {
  CfitsioFile file = CfitsioFile::openForReading(path);
  const PrimaryImageSize size = sizeOf(file);
  if (firstRow < 0 || rows < 0 || firstRow + rows > size.height)
    throw OperationError("Rows " + std::to_string(firstRow) + " to " + std::to_string(firstRow + rows - 1) +
                         " lie outside the image in \"" + path.string() + "\"");
  std::vector<float> values(static_cast<size_t>(size.width) * static_cast<size_t>(rows));
  if (values.empty()) return values;
  float blank = std::numeric_limits<float>::quiet_NaN();
  int status = 0, anyNull = 0;
  fits_read_img(file.get(), TFLOAT, static_cast<LONGLONG>(firstRow) * size.width + 1,
                static_cast<LONGLONG>(values.size()), &blank, values.data(), &anyNull, &status);
  file.check(status, "Cannot read the pixels of");
  return values;
}

}  // namespace vellumar
