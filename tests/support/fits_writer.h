// FITS fixtures written by cfitsio, an independent writer: a test that used
// our own writer to check our own reader would prove little.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace vellumar::testing {

// A header card written by cfitsio exactly as given (up to 80 characters),
// for a value that cfitsio would format differently, such as 3.2768E4, or a
// keyword that appears twice.
struct RawCard {
  std::string text;
};

// One header keyword. A string value is written as a FITS string ('Red');
// use RawCard for a card that cfitsio would format differently (the name
// and comment are then unused).
struct FitsKeyword {
  std::string name;
  std::variant<std::string, double, long long, bool, RawCard> value;
  std::string comment;
};

// Where writeFits puts the image.
enum class FitsPlacement {
  primary,     // the primary array
  extension,   // the first extension, after an empty primary header
  compressed,  // a tile-compressed image (lossless), after an empty primary
};

struct FitsImage {
  int bitpix = 16;   // 8, 16, 32, 64, -32, -64
  int width = 0;
  int height = 0;
  // Pixel values exactly as stored in the file (no BZERO/BSCALE applied),
  // row 0 first, plane after plane; width * height (* planes) values.
  std::vector<double> stored;
  // Keywords after the mandatory ones, in order (BZERO, BSCALE, FILTER, WCS...).
  std::vector<FitsKeyword> keywords;
  // NAXIS3 when not 0: the image then has 3 axes and this many planes.
  int planes = 0;
  FitsPlacement placement = FitsPlacement::primary;
};

// Writes the image with cfitsio, replacing the file. Throws on a cfitsio error.
void writeFits(const std::filesystem::path& path, const FitsImage& image);

// A header card of exactly 80 characters: keyword padded to 8, "= ", value
// right-aligned to column 30 as FITS writers do, " / comment".
std::string card(const std::string& keyword, const std::string& value = "",
                 const std::string& comment = "");
// Cards padded with blank cards to whole 2880-byte records.
std::string headerRecords(const std::vector<std::string>& cards);

}  // namespace vellumar::testing
