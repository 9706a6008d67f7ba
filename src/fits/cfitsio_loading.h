// The cfitsio path of the pixel loaders: a plane of any layout and BITPIX
// read as physical values (BZERO and BSCALE applied) and turned into loaded
// values, in ranges of whole rows that several threads read at once, each
// through a handle of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/pixel_array.h"
#include "core/records.h"
#include "fits/cfitsio_file.h"
#include "fits/compressed_tiles.h"
#include "fits/float_values.h"
#include "fits/pixel_chunks.h"

namespace vellumar::loading {

// Physical values (BZERO and BSCALE applied by cfitsio) to loaded values:
// multiplied by the scale, rounded to the nearest integer (ties to even).
// Integer data are limited to the 32-bit range (an unsigned 32-bit value
// above 2147483647 is kept as 2147483647); floating-point data as
// roundPhysicalFloats says (blanks, the census, a value outside the range
// an error).
// The integer part of that: in[0 .. count - 1] times `scale`, limited to the
// 32-bit range and rounded to the nearest (ties to even), into `out`. Built
// for the widest vectors (the x86-64 baseline has no rounding instruction;
// every build rounds alike).
void roundScaledIntegers(const double* in, size_t count, double scale, int32_t* out);

struct PhysicalValues {
  bool floating = false;
  double scale = 1.0;
  const std::filesystem::path* file = nullptr;
  bool countRange = false;
  FloatCensus* census = nullptr;  // the piece's own (withCensus)
  void convert(const double* in, size_t count, int32_t* out, size_t first) const {
    if (!floating) return roundScaledIntegers(in, count, scale, out);
    roundPhysicalFloats(in, count, out, scale, countRange, first, *file, *census);
  }
};

// One plane of an image read through cfitsio: opened once here, then read
// in ranges through further handles on the same file (handle()), one a
// thread.
class CfitsioPlane {
 public:
  // Opens the file, refuses it when it is no longer the chosen one, and
  // moves to the layout's HDU; a tile-compressed image's table is looked at
  // (CompressedTilesCheck), its tiles are left to tiles(). Raises what
  // opening and those checks raise.
  CfitsioPlane(const std::filesystem::path& fileName, const ChosenIdentity& chosen, const ImageLayout& layout);

  // The plane's values (width x height).
  size_t values() const { return values_; }
  int width() const { return layout_.width; }
  // Values of one read: whole rows, and whole rows of tiles of a
  // tile-compressed image, so that no tile is decompressed twice.
  size_t valuesPerRead() const { return perRead_; }
  // The checks of a tile-compressed image's tiles; null for any other.
  const CompressedTilesCheck* tiles() const { return tiles_.get(); }
  // Another handle on the file at the image's HDU.
  CfitsioFile handle() const { return file_.openAgain(); }
  // The physical values first .. first + count - 1 of the plane (x + y *
  // width) into `out`, through `handle`; raises OperationError naming the
  // file when cfitsio cannot read them.
  void read(CfitsioFile& handle, size_t first, size_t count, double* out) const;

 private:
  CfitsioFile file_;
  ImageLayout layout_;
  size_t values_ = 0;
  size_t perRead_ = 0;
  std::unique_ptr<CompressedTilesCheck> tiles_;
};

}  // namespace vellumar::loading
