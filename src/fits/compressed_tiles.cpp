#include "fits/compressed_tiles.h"

#include <fitsio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fits/tile_codes.h"

namespace vellumar {

// The tiles of the image: how many along each axis.
struct TileGrid {
  int axes = 0;
  long long size[MAX_COMPRESS_DIM] = {};   // pixels of a whole tile along each axis
  long long length[MAX_COMPRESS_DIM] = {};  // pixels of the image along each axis
  long long count[MAX_COMPRESS_DIM] = {};   // tiles along each axis
  long long total = 1;

  // The size of tile `index` (from 0, the first axis varying fastest):
  // edge tiles end with the image.
  void shape(long long index, long long* dims) const {
    for (int a = 0; a < axes; ++a) {
      const long long at = index % count[a];
      index /= count[a];
      dims[a] = std::min(size[a], length[a] - at * size[a]);
    }
  }
};

namespace {

// cfitsio's quantize level of floating-point tiles stored without loss.
constexpr float noQuantize = 9999.0f;

[[noreturn]] void refuse(const CfitsioFile& file, const std::string& reason) {
  throw OperationError("Cannot read the pixels of \"" + file.path().string() + "\": " + reason);
}

std::string tileName(long long row) { return "tile " + std::to_string(row) + " of its compressed image"; }

TileGrid tileGrid(const CfitsioFile& file, const FITSfile& f) {
  TileGrid grid;
  grid.axes = f.zndim;
  if (grid.axes < 1 || grid.axes > MAX_COMPRESS_DIM)
    refuse(file, "its compressed image has " + std::to_string(grid.axes) + " axes");
  for (int a = 0; a < grid.axes; ++a) {
    grid.size[a] = f.tilesize[a];
    grid.length[a] = f.znaxis[a];
    if (grid.size[a] < 1 || grid.length[a] < 1) refuse(file, "its compressed image has no tiles");
    grid.count[a] = (grid.length[a] + grid.size[a] - 1) / grid.size[a];
    if (grid.total > (1LL << 40) / grid.count[a]) refuse(file, "its compressed image has too many tiles");
    grid.total *= grid.count[a];
  }
  return grid;
}

// The bytes of one element of a table column.
long long elementBytes(fitsfile* fits, int column, const CfitsioFile& file) {
  int type = 0, status = 0;
  LONGLONG repeat = 0, width = 0;
  fits_get_coltypell(fits, column, &type, &repeat, &width, &status);
  file.check(status, "Cannot read the table of");
  switch (std::abs(type)) {
    case TBYTE:
    case TSBYTE:
    case TLOGICAL: return 1;
    case TSHORT: return 2;
    case TLONG:
    case TFLOAT: return 4;
    case TLONGLONG:
    case TDOUBLE: return 8;
    default: refuse(file, "its compressed image's table has a column of an unknown kind");
  }
}

// One tile's entry in a variable-length column: its element count, after
// checking that its data lie within the heap (cfitsio's decoders take the
// count as an int).
long long tileData(CfitsioFile& file, const FITSfile& f, int column, long long row) {
  LONGLONG count = 0, offset = 0;
  int status = 0;
  fits_read_descriptll(file.get(), column, row, &count, &offset, &status);
  file.check(status, "Cannot read the table of");
  const long long bytes = elementBytes(file.get(), column, file);
  if (count < 0 || offset < 0 || count > std::numeric_limits<int>::max() || offset > f.heapsize ||
      count * bytes > f.heapsize - offset)
    refuse(file, tileName(row) + " lies outside the compressed data (" + std::to_string(count * bytes) +
                     " bytes from byte " + std::to_string(offset) + " of " + std::to_string(f.heapsize) + ")");
  return count;
}

template <class T>
std::vector<T> readTileData(CfitsioFile& file, int type, int column, long long row, long long count) {
  std::vector<T> data(static_cast<size_t>(count));
  T none = 0;
  int anyNull = 0, status = 0;
  if (count > 0) fits_read_col(file.get(), type, column, row, 1, count, &none, data.data(), &anyNull, &status);
  file.check(status, "Cannot read the compressed pixels of");
  return data;
}

// What cfitsio's decoder would make of tile `row`'s code, normally compressed.
std::optional<std::string> codeProblem(CfitsioFile& file, const FITSfile& f, long long row, long long count,
                                       const long long* dims, long long pixels) {
  const size_t n = static_cast<size_t>(pixels);
  const int column = f.cn_compressed;
  if (f.compress_type == PLIO_1) {
    const auto words = readTileData<short>(file, TSHORT, column, row, count);
    return plioCodeProblem(words.data(), words.size(), n);
  }
  if (f.compress_type != RICE_1 && f.compress_type != GZIP_1 && f.compress_type != GZIP_2 &&
      f.compress_type != HCOMPRESS_1)
    return std::nullopt;  // cfitsio refuses the others itself
  const auto code = readTileData<unsigned char>(file, TBYTE, column, row, count);
  switch (f.compress_type) {
    case RICE_1: return riceCodeProblem(code.data(), code.size(), n, f.rice_blocksize, f.rice_bytepix);
    case HCOMPRESS_1: {
      if (dims[0] * (f.zndim > 1 ? dims[1] : 1) != pixels) return "HCOMPRESS codes two-dimensional tiles only";
      const int planes = f.zbitpix == BYTE_IMG || f.zbitpix == SHORT_IMG ? 32 : 64;
      return hcompressCodeProblem(code.data(), code.size(), static_cast<long>(dims[0]),
                                  static_cast<long>(f.zndim > 1 ? dims[1] : 1), planes);
    }
    default: {
      // cfitsio takes the tile's values to be as many bytes each as the
      // data give per pixel; values stored without loss are floats.
      const std::vector<size_t> sizes =
          f.quantize_level == noQuantize ? std::vector<size_t>{4 * n, 8 * n} : std::vector<size_t>{n, 2 * n, 4 * n};
      return gzipCodeProblem(code.data(), code.size(), sizes);
    }
  }
}

// One tile: its data within the heap and decodable into its pixels.
void checkTile(CfitsioFile& file, const FITSfile& f, long long row, const long long* dims, long long pixels) {
  const long long count = tileData(file, f, f.cn_compressed, row);
  std::optional<std::string> problem;
  if (count > 0) {
    problem = codeProblem(file, f, row, count, dims, pixels);
  } else if (f.cn_uncompressed > 0) {
    // Read as they are into the tile's place, as many values as given.
    const long long values = tileData(file, f, f.cn_uncompressed, row);
    if (values != pixels)
      problem = "it holds " + std::to_string(values) + " values where the tile has " + std::to_string(pixels);
  } else if (f.cn_gzip_data > 0) {
    // Floating-point values compressed without loss, each of the image's size.
    const long long bytes = tileData(file, f, f.cn_gzip_data, row);
    const auto code = readTileData<unsigned char>(file, TBYTE, f.cn_gzip_data, row, bytes);
    const size_t valueBytes = f.zbitpix == DOUBLE_IMG ? 8 : 4;
    problem = gzipCodeProblem(code.data(), code.size(), {valueBytes * static_cast<size_t>(pixels)});
  } else {
    problem = "it holds no data";
  }
  if (problem) refuse(file, tileName(row) + " cannot be decompressed: " + *problem);
}

// Whether decompressing gives back the very values that were compressed.
bool lossless(const FITSfile& f) {
  if (f.zbitpix < 0) return f.quantize_level == noQuantize;
  return f.compress_type != HCOMPRESS_1 || f.hcomp_scale <= 1.0f;
}

// The FITS checksum of data: the 32-bit words of its big-endian bytes
// added with the carries wrapped around (the padding's zeros add nothing).
class DataSum {
 public:
  // Data that start `startByte` bytes into the whole (a part of it, whose
  // sum adds to the others').
  explicit DataSum(size_t startByte = 0) : at_(static_cast<int>(startByte % 4)) {}
  // `bytes` bytes of values of `width` bytes each, in the machine's order;
  // every call but the last gives a whole number of 4-byte words.
  void add(const unsigned char* values, size_t bytes, int width) {
    for (size_t i = 0; i < bytes; i += static_cast<size_t>(width))
      for (int k = width - 1; k >= 0; --k) addByte(values[i + static_cast<size_t>(k)]);
  }
  uint32_t value() const {
    uint64_t sum = sum_ + (at_ == 0 ? 0 : word_ << (8 * (4 - at_)));
    while (sum >> 32) sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return static_cast<uint32_t>(sum);
  }

 private:
  void addByte(unsigned char byte) {
    word_ = (word_ << 8) | byte;
    if (++at_ < 4) return;
    sum_ += word_;
    word_ = 0;
    at_ = 0;
  }
  uint64_t sum_ = 0, word_ = 0;
  int at_ = 0;
};

}  // namespace

CompressedTilesCheck::CompressedTilesCheck(CfitsioFile& file) : path_(file.path()) {
  const FITSfile& f = *file.get()->Fptr;
  grid_ = std::make_unique<TileGrid>(tileGrid(file, f));
  if (f.numrows < grid_->total)
    refuse(file, "its table holds " + std::to_string(f.numrows) + " of the " + std::to_string(grid_->total) +
                     " tiles of its image");
  // cfitsio reads the file in whole records of 2880 bytes.
  const long long end = f.datastart + std::max(f.heapstart + f.heapsize, f.rowlength * f.numrows);
  const long long needed = (end + 2879) / 2880 * 2880;
  if (f.heapstart < 0 || f.heapsize < 0 || needed > f.filesize)
    refuse(file, "the file ends inside its compressed image (" + std::to_string(f.filesize) + " of " +
                     std::to_string(needed) + " bytes)");
  pixels_ = 1;
  for (int a = 0; a < f.zndim; ++a) pixels_ *= f.znaxis[a];
  switch (f.zbitpix) {
    case BYTE_IMG: valueType_ = TBYTE, valueBytes_ = 1; break;
    case SHORT_IMG: valueType_ = TSHORT, valueBytes_ = 2; break;
    case LONG_IMG: valueType_ = TINT, valueBytes_ = 4; break;
    case LONGLONG_IMG: valueType_ = TLONGLONG, valueBytes_ = 8; break;
    case FLOAT_IMG: valueType_ = TFLOAT, valueBytes_ = 4; break;
    case DOUBLE_IMG: valueType_ = TDOUBLE, valueBytes_ = 8; break;
    default: break;
  }
  bscale_ = f.cn_bscale;
  bzero_ = f.cn_bzero;
  // Rice-coded integers in tiles of whole rows of the one plane, nothing
  // scaled or blanked tile by tile, every tile coded: decoded here.
  char blank[FLEN_VALUE] = {};
  int blankStatus = 0;
  fits_read_key(file.get(), TSTRING, "ZBLANK", blank, nullptr, &blankStatus);
  decodes_ = f.compress_type == RICE_1 && (f.zbitpix == BYTE_IMG || f.zbitpix == SHORT_IMG || f.zbitpix == LONG_IMG) &&
             f.rice_bytepix == valueBytes_ && f.cn_zscale <= 0 && f.cn_zzero <= 0 && f.cn_zblank <= 0 &&
             blankStatus != 0 && f.cn_uncompressed <= 0 && f.cn_gzip_data <= 0 &&
             (f.zndim == 2 || (f.zndim == 3 && f.znaxis[2] == 1)) && f.tilesize[0] == f.znaxis[0];
  if (!lossless(f) || valueBytes_ == 0) return;
  char text[FLEN_VALUE] = {};
  int status = 0;
  fits_read_key(file.get(), TSTRING, "ZDATASUM", text, nullptr, &status);
  char* stop = nullptr;
  const unsigned long long expected = std::strtoull(text, &stop, 10);
  if (status != 0 || stop == text || *stop != '\0' || expected > 0xFFFFFFFFull) return;  // no checksum to go by
  pixelSum_ = static_cast<uint32_t>(expected);
}

CompressedTilesCheck::~CompressedTilesCheck() = default;

long long CompressedTilesCheck::tiles() const { return grid_->total; }

void CompressedTilesCheck::checkData(CfitsioFile& handle) const {
  int dataOk = 0, headerOk = 0, status = 0;
  fits_verify_chksum(handle.get(), &dataOk, &headerOk, &status);
  handle.check(status, "Cannot read the pixels of");
  if (dataOk < 0) refuse(handle, "its data do not match their checksum (DATASUM): the file is damaged");
}

void CompressedTilesCheck::checkTiles(CfitsioFile& handle, long long first, long long end) const {
  const FITSfile& f = *handle.get()->Fptr;
  long long dims[MAX_COMPRESS_DIM] = {};
  for (long long t = first; t < end; ++t) {
    grid_->shape(t, dims);
    long long pixels = 1;
    for (int a = 0; a < grid_->axes; ++a) pixels *= dims[a];
    checkTile(handle, f, t + 1, dims, pixels);
  }
}

// The stored values, read a part at a time with cfitsio's scaling turned
// off, summed as FITS checksums sum data.
uint32_t CompressedTilesCheck::pixelSum(CfitsioFile& handle, long long first, long long count) const {
  int status = 0;
  fits_set_bscale(handle.get(), 1.0, 0.0, &status);
  constexpr long long part = 1 << 18;  // values a read, a whole number of words
  std::vector<unsigned char> values(static_cast<size_t>(std::min(part, count) * valueBytes_));
  DataSum sum;
  for (long long at = first; at < first + count && status == 0; at += part) {
    const long long n = std::min(part, first + count - at);
    int anyNull = 0;
    fits_read_img(handle.get(), valueType_, at + 1, n, nullptr, values.data(), &anyNull, &status);
    if (status == 0) sum.add(values.data(), static_cast<size_t>(n * valueBytes_), valueBytes_);
  }
  handle.check(status, "Cannot read the pixels of");
  return sum.value();
}

void CompressedTilesCheck::checkPixelSum(const std::vector<uint32_t>& parts) const {
  // Sums with the carries wrapped around add up part by part.
  uint64_t sum = 0;
  for (uint32_t part : parts) {
    sum += part;
    while (sum >> 32) sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
  }
  if (pixelSum_ && sum != *pixelSum_)
    throw OperationError("Cannot read the pixels of \"" + path_.string() +
                         "\": its pixels do not match their checksum (ZDATASUM): the file is damaged");
}

long long CompressedTilesCheck::tileRows() const { return grid_->axes > 1 ? grid_->size[1] : 1; }

size_t CompressedTilesCheck::decodeTile(CfitsioFile& handle, long long tile, int32_t* out) const {
  const FITSfile& f = *handle.get()->Fptr;
  long long dims[MAX_COMPRESS_DIM] = {};
  grid_->shape(tile, dims);
  long long pixels = 1;
  for (int a = 0; a < grid_->axes; ++a) pixels *= dims[a];
  const long long row = tile + 1;
  const long long count = tileData(handle, f, f.cn_compressed, row);
  if (count <= 0) refuse(handle, tileName(row) + " cannot be decompressed: it holds no data");
  const auto code = readTileData<unsigned char>(handle, TBYTE, f.cn_compressed, row, count);
  if (std::optional<std::string> problem = riceDecode(code.data(), code.size(), static_cast<size_t>(pixels),
                                                      f.rice_blocksize, f.rice_bytepix, out))
    refuse(handle, tileName(row) + " cannot be decompressed: " + *problem);
  return static_cast<size_t>(pixels);
}

void CompressedTilesCheck::physical(const int32_t* stored, size_t count, double* out) const {
  // As cfitsio scales integers into doubles.
  if (bscale_ == 1.0 && bzero_ == 0.0) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(stored[i]);
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = stored[i] * bscale_ + bzero_;
  }
}

uint32_t CompressedTilesCheck::storedSum(const int32_t* stored, size_t count, long long first) const {
  DataSum sum(static_cast<size_t>(first) * static_cast<size_t>(valueBytes_));
  unsigned char bytes[4];
  for (size_t i = 0; i < count; ++i) {
    const auto v = static_cast<uint32_t>(stored[i]);
    std::memcpy(bytes, &v, 4);  // the machine's order, low byte first
    sum.add(bytes, static_cast<size_t>(valueBytes_), valueBytes_);
  }
  return sum.value();
}

void checkCompressedTiles(CfitsioFile& file) {
  const CompressedTilesCheck check(file);
  check.checkData(file);
  check.checkTiles(file, 0, check.tiles());
  if (check.checksPixels()) {
    CfitsioFile again = file.openAgain();
    check.checkPixelSum({check.pixelSum(again, 0, check.pixels())});
  }
}

}  // namespace vellumar
