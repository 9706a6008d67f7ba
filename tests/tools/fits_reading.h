// Reading the generator's files back with cfitsio and wcslib, independently
// of the generator's own code.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wcsprm;

namespace vellumar::testing {

struct ReadImage {
  int bitpix = 0;
  int width = 0, height = 0;
  std::vector<std::string> cards;  // every header card, 80 characters, END excluded
  std::vector<double> physical;    // BZERO and BSCALE applied by cfitsio, row 0 first
  std::vector<double> stored;      // the values as stored, no scaling

  double at(int x, int y) const { return physical[static_cast<std::size_t>(y) * width + x]; }
  // The value token of the first card with this keyword (quotes kept), or nothing.
  std::optional<std::string> keyword(const std::string& name) const;
  std::optional<double> number(const std::string& name) const;
};

// Throws std::runtime_error when cfitsio cannot read the file.
ReadImage readImage(const std::filesystem::path& path);

// The plate solution of a header as wcslib's own header parser reads it.
class HeaderWcs {
 public:
  explicit HeaderWcs(const ReadImage& image);
  ~HeaderWcs();
  HeaderWcs(const HeaderWcs&) = delete;
  HeaderWcs& operator=(const HeaderWcs&) = delete;
  // FITS pixel position (first pixel 1) of a sky position in degrees.
  std::pair<double, double> toPixel(double ra, double dec);

 private:
  wcsprm* wcs_ = nullptr;
  int count_ = 0;
};

// The lines of a text file, split at LF (a last empty piece after a final
// LF is not a line).
std::vector<std::string> readLines(const std::filesystem::path& path);
// The TAB-separated fields of a line, empty ones included.
std::vector<std::string> tabFields(const std::string& line);

}  // namespace vellumar::testing
