// Image planes as 32-bit floating-point values in the file's own units, read
// and written through cfitsio. Paths are taken as they are (cfitsio's
// extended file-name syntax is not applied), so names with brackets or
// blanks work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_replace.h"
#include "core/records.h"

namespace vellumar {

// One image plane: width x height values, the pixel in column x and row y
// (both from 0, row 0 first stored) at x + y * width.
struct FloatPlane {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> values;
  float at(int32_t x, int32_t y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Reads plane `plane` (from 1; 1 for an image of two axes, 1..NAXIS3 for a
// cube) of the file's primary image, BZERO and BSCALE applied; `opened`,
// when given, receives the identity of the file read. Raises
// OperationError naming the file and the reason when it cannot be opened
// or read ("Cannot read the image in \"PATH\". It has no plane 2 (it holds
// 1).", for one), has no image of two or three axes, or lacks the plane.
FloatPlane readFloatPlane(const std::filesystem::path& path, int plane = 1, FileIdentity* opened = nullptr);

// The layout of plane `plane` of the file's primary image, as the first
// form of readFloatPlane reads it. Raises as that does.
ImageLayout primaryPlaneLayout(const std::filesystem::path& path, int plane);

// Reads the plane a chosen image's layout names (its HDU, its plane, its
// size: an extension, a tile-compressed image, a plane of a colour image),
// BZERO and BSCALE applied (readPlaneValues); `opened` as above. Raises
// OperationError naming the file when it cannot be read.
FloatPlane readFloatPlane(const std::filesystem::path& path, const ImageLayout& layout,
                          FileIdentity* opened = nullptr);

// Writes a FITS file holding the planes as BITPIX -32 into `out` (a fresh
// file, created beforehand, not yet finished): NAXIS 2 for one plane,
// NAXIS 3 with NAXIS3 = count for several, all of the first plane's size.
// The header is floatImageHeader's; the values follow in the file's byte
// order, then zeros to a whole record. The file is written through `out`'s
// descriptor only. Raises OperationError ("Cannot write file \"<target>\".
// REASON", with cfitsio's or the system's reason) on any failure, a full
// disk included.
void writeFloatPlanes(FreshFile& out, const std::vector<const FloatPlane*>& planes,
                      const std::vector<std::string>& cards, const std::vector<std::string>& history);

// The header of a FITS file of `planes` planes of width x height 32-bit
// floats (BITPIX -32; NAXIS 2 for one plane, 3 for several), made by
// cfitsio in memory: the mandatory keywords, then `cards` in order
// (80-character cards, no structural keyword, no END), then one HISTORY
// card per `history` line (longer lines continue on further HISTORY
// cards), END, and blanks to a whole 2880-byte record. Raises
// OperationError ("Cannot write file \"<shown>\". REASON") when cfitsio
// refuses a card.
std::string floatImageHeader(const std::filesystem::path& shown, int32_t width, int32_t height, size_t planes,
                             const std::vector<std::string>& cards, const std::vector<std::string>& history);

// Puts `count` floats into the file's byte order (big-endian) in place.
void toFileOrder(float* values, size_t count);

// Writes a whole FITS file into `out`: `header` (floatImageHeader's), the
// planes of `valuesPerPlane` values each, already in the file's byte order
// (toFileOrder), one after the other in large writes, and zeros to a whole
// record. Raises as FreshFile::write does.
void writeFileOrderPlanes(FreshFile& out, std::string_view header, const std::vector<const float*>& planes,
                          size_t valuesPerPlane);

}  // namespace vellumar
