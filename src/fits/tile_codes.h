// The compressed bytes of one tile of a tile-compressed image, looked at
// before cfitsio decompresses them. cfitsio's decoders trust their input:
// the Rice and PLIO decoders and HCOMPRESS read as far as the code leads
// them, past the tile's bytes (HCOMPRESS also writes as many pixels as its
// code announces), and gzip data that end early make cfitsio grow its
// buffer without end. Each check follows the code exactly as cfitsio's
// decoder reads it, without producing pixels, and gives the reason the
// decoder could not decode it within its bytes into the tile's pixels, or
// nothing when it can. The checks touch nothing but their arguments and
// are safe on any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumar {

// RICE_1: `pixels` values coded in blocks of `blockSize` pixels with
// `bytesPerPixel` bytes each (1, 2, else 4, as cfitsio chooses its decoder
// from BYTEPIX).
std::optional<std::string> riceCodeProblem(const unsigned char* code, size_t bytes, size_t pixels, int blockSize,
                                           int bytesPerPixel);

// The same walk through the code, the tile's values into out[0 .. pixels -
// 1] as cfitsio's decoder gives them (bytes 0..255, 16 and 32-bit values
// signed) when it has no problem; on a problem `out` holds a part.
std::optional<std::string> riceDecode(const unsigned char* code, size_t bytes, size_t pixels, int blockSize,
                                      int bytesPerPixel, int32_t* out);

// PLIO_1: the line list of 16-bit words (as cfitsio reads them, in the
// machine's order) for `pixels` pixels.
std::optional<std::string> plioCodeProblem(const short* words, size_t count, size_t pixels);

// GZIP_1, GZIP_2: one gzip stream that must end within its bytes and give
// one of `sizes` bytes.
std::optional<std::string> gzipCodeProblem(const unsigned char* code, size_t bytes, const std::vector<size_t>& sizes);

// HCOMPRESS_1: a tile `width` pixels wide and `height` high; cfitsio takes
// at most `maxBitPlanes` bit planes from such a tile (32 for 8 and 16-bit
// images, 64 for the others).
std::optional<std::string> hcompressCodeProblem(const unsigned char* code, size_t bytes, long width, long height,
                                                int maxBitPlanes);

}  // namespace vellumar
