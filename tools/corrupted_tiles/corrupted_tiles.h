// Tile-compressed FITS files as fpack writes them, written by cfitsio from
// an uncompressed image, and damaged copies of them: bytes of the tiles'
// codes changed or cut, the table's descriptors (byte counts and heap
// offsets) changed or swapped, the file cut short, bytes of the table
// changed, the keywords that describe the tiles changed. The damage is
// drawn from a seeded series, so the same seed and number give the same
// file on every machine. The program's own FITS reader is never used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellumar::corrupted {

// One tile-compressed form of an image.
struct BaseForm {
  std::string name;         // "rice", "rice_tiles", "gzip1", "gzip2", "hcompress", "plio", "gzip1_lossless", ...
  int compression = 0;      // cfitsio's code: RICE_1, GZIP_1, ...
  bool lossless = false;    // floating-point values stored without quantising
  long tileWidth = 0;       // 0: cfitsio's default tiles
  long tileHeight = 0;
};

// The forms fpack writes for an image of BITPIX `bitpix`: Rice (rows, and
// tiles of 100 x 8 pixels), GZIP_1, GZIP_2, HCOMPRESS; PLIO for integers;
// GZIP_1 and GZIP_2 without quantising for floating-point images.
std::vector<BaseForm> formsFor(int bitpix);

// Which checksums a compressed file carries: none; the image's own (its
// DATASUM computed before compressing, kept as ZDATASUM as fpack keeps it)
// and the compressed HDU's CHECKSUM and DATASUM; or the image's own only.
enum class Checksums { none, both, imageOnly };

// Writes the image in the primary array of `source` tile-compressed into
// `target` (replaced), after an empty primary header. Throws
// std::runtime_error with cfitsio's reason.
void compressImage(const std::filesystem::path& source, const std::filesystem::path& target, const BaseForm& form,
                   Checksums checksums);

// The bytes of `base` with tile row `row`'s descriptor (from 1) given
// another count or heap offset (-1: kept as it is).
std::string withDescriptor(const std::filesystem::path& base, long long row, long long count, long long offset);
// The bytes of `base` with bytes of tile row `row`'s code replaced from
// byte `at` of the code on.
std::string withCodeBytes(const std::filesystem::path& base, long long row, long long at, const std::string& bytes);

struct Damage {
  std::string kind;    // heap-bytes, heap-run, code-cut, count, offset, swap, truncate, table-bytes, header
  std::string detail;  // what was changed, for the manifest
};

// The kinds of damage, in the order damagedCopy draws them from.
const std::vector<std::string>& damageKinds();

// The bytes of `base` (a file compressImage wrote) with damage number
// `index` of the series `seed`; `kind` forces a kind (empty: drawn).
std::string damagedCopy(const std::filesystem::path& base, uint64_t seed, uint64_t index, Damage& damage,
                        const std::string& kind = "");

}  // namespace vellumar::corrupted
