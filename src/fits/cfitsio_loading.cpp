#include "fits/cfitsio_loading.h"

#include <algorithm>
#include <cmath>

#include <fitsio.h>

#include "core/widest_vectors.h"

namespace vellumar::loading {

namespace {

// Values of a read when rows are short: a buffer of doubles that stays in
// the processor's cache.
constexpr size_t valuesPerChunk = 32768;

}  // namespace

VELLUMAR_WIDEST_VECTORS void roundScaledIntegers(const double* in, size_t count, double scale, int32_t* out) {
  for (size_t i = 0; i < count; ++i) {
    double value = std::clamp(in[i] * scale, -2147483648.0, 2147483647.0);
    out[i] = static_cast<int32_t>(std::nearbyint(value));
  }
}

CfitsioPlane::CfitsioPlane(const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                           const ImageLayout& layout)
    : file_(CfitsioFile::openForReading(fileName)), layout_(layout) {
  refuseIfChanged(file_.identity(), chosen, fileName);
  file_.moveTo(layout.hdu);
  const size_t width = static_cast<size_t>(std::max(layout.width, 1));
  values_ = width * static_cast<size_t>(std::max(layout.height, 0));
  size_t rows = std::max<size_t>(1, valuesPerChunk / width);
  if (file_.currentIsCompressed()) {
    tiles_ = std::make_unique<CompressedTilesCheck>(file_);
    // A tile holds this many rows of the image (1 for a tile of one axis).
    const size_t tileRows = static_cast<size_t>(std::max<long long>(1, tiles_->tileRows()));
    rows = std::max<size_t>(1, rows / tileRows) * tileRows;
  }
  perRead_ = std::max<size_t>(1, std::min(values_, rows * width));
}

void CfitsioPlane::read(CfitsioFile& handle, size_t first, size_t count, double* out) const {
  const LONGLONG planeStart = static_cast<LONGLONG>(layout_.plane - 1) * static_cast<LONGLONG>(values_);
  int status = 0, anyNull = 0;
  fits_read_img(handle.get(), TDOUBLE, planeStart + static_cast<LONGLONG>(first) + 1,
                static_cast<LONGLONG>(count), nullptr, out, &anyNull, &status);
  handle.check(status, "Cannot read the pixels of");
}

}  // namespace vellumar::loading
