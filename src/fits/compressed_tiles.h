// Tile-compressed images looked at before cfitsio decompresses them.
// cfitsio (4.2) trusts a compressed image's table and codes: a tile whose
// bytes are cut short or damaged makes its Rice, PLIO and HCOMPRESS
// decoders read past the tile's bytes (HCOMPRESS also writes as many pixels
// as the code says), gzip data that end early make it grow its buffer
// without end, and a damaged tile it can decode gives pixels made of
// whatever the damage left. These checks refuse such an image with the
// reason instead, and verify its checksums where it carries them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "fits/cfitsio_file.h"

namespace vellumar {

struct TileGrid;

// checkCompressedTiles: the tile-compressed image at the file's current
// HDU, before its pixels are read. Refused unless
//   - the file holds the whole table and its heap, and the table has a row
//     for every tile of the image;
//   - where the HDU carries DATASUM, its data match it (the header's own
//     CHECKSUM is not looked at: editing a header leaves the pixels as they
//     were);
//   - every tile's data lie within the heap and cfitsio's decoder reads its
//     code within its bytes into exactly the tile's pixels (tile_codes.h);
//     a tile stored uncompressed holds exactly the tile's pixels;
//   - where the HDU carries ZDATASUM and the compression is lossless, the
//     decompressed pixels match it (DATASUM does not see tiles swapped in
//     the table: the sum of the data stays the same).
// Raises OperationError "Cannot read the pixels of "PATH": <reason>" (for
// a tile: "tile N of its compressed image cannot be decompressed: ...",
// tiles numbered from 1 in the order of the table's rows). Reads the file
// only; the file stays at its HDU.
void checkCompressedTiles(CfitsioFile& file);

// The same checks in parts that may run at once, each part through a handle
// of its own on the file (CfitsioFile::openAgain), so that a large image is
// checked on every core: the table and the file's size when made, then
// checkData, checkTiles over ranges of tiles and, once every tile has
// passed (cfitsio decompresses them to sum them), pixelSum over ranges of
// pixels and checkPixelSum over those sums. Each part raises as
// checkCompressedTiles does; the refusal of the lowest tile is the one
// checkCompressedTiles gives.
class CompressedTilesCheck {
 public:
  // Through `file` at the image's HDU: the table against the image and the
  // file's size, and the ZDATASUM to verify.
  explicit CompressedTilesCheck(CfitsioFile& file);
  ~CompressedTilesCheck();
  CompressedTilesCheck(const CompressedTilesCheck&) = delete;
  CompressedTilesCheck& operator=(const CompressedTilesCheck&) = delete;

  long long tiles() const;
  // DATASUM, where the HDU carries it.
  void checkData(CfitsioFile& handle) const;
  // Tiles first .. end - 1 (from 0, in the order of the table's rows).
  void checkTiles(CfitsioFile& handle, long long first, long long end) const;
  // Whether the decompressed pixels are verified (ZDATASUM, lossless).
  bool checksPixels() const { return pixelSum_.has_value(); }
  long long pixels() const { return pixels_; }
  // The checksum of pixels first .. first + count - 1 as stored (the
  // handle's scaling is turned off); every range but the last must start
  // and end on a multiple of 4 pixels.
  uint32_t pixelSum(CfitsioFile& handle, long long first, long long count) const;
  // The sums of the ranges, in order, against ZDATASUM.
  void checkPixelSum(const std::vector<uint32_t>& parts) const;

  // Whether the tiles are decoded here while they are checked
  // (decodeTile), on every core, in place of cfitsio decompressing them
  // after the checks: Rice-coded integers of 8, 16 or 32 bits in tiles of
  // whole rows of an image of one plane, with no tile stored another way,
  // scaled or blanked tile by tile.
  bool decodesTiles() const { return decodes_; }
  // Rows of the image in a tile.
  long long tileRows() const;
  // Tile `tile` (from 0) checked as checkTiles checks it and its values as
  // stored into `out` (bytes 0..255, 16 and 32-bit values signed), as
  // cfitsio decodes them; its pixels. Raises as checkTiles does.
  size_t decodeTile(CfitsioFile& handle, long long tile, int32_t* out) const;
  // Stored values as physical ones, BSCALE and BZERO applied as cfitsio
  // applies them.
  void physical(const int32_t* stored, size_t count, double* out) const;
  // The checksum of `count` stored values from pixel `first` on, a part of
  // checkPixelSum's (any first and count).
  uint32_t storedSum(const int32_t* stored, size_t count, long long first) const;

 private:
  std::filesystem::path path_;
  std::unique_ptr<TileGrid> grid_;
  long long pixels_ = 0;
  int valueType_ = 0;
  int valueBytes_ = 0;
  std::optional<uint32_t> pixelSum_;
  bool decodes_ = false;
  double bscale_ = 1.0, bzero_ = 0.0;
};

}  // namespace vellumar
