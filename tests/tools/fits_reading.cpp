/*
 * Reads FITS images back through cfitsio and wcslib, and text files by plain line and TAB
 * splitting, so tests can compare what is on disk with what was asked for. readImage gathers the
 * header cards and two copies of the pixels into a ReadImage. Keyword look-ups and HeaderWcs then
 * work from those cards alone, with the file already closed. Failures to open, read or solve
 * surface as std::runtime_error.
 */
#include "fits_reading.h"

#include <fitsio.h>
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vellumar::testing {

namespace {

// cfitsio calls do nothing once the status they are given is an error, so one check after several
// calls reports the first failure.
void check(int status, const std::filesystem::path& path) {
  if (status == 0) return;
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  throw std::runtime_error("cfitsio cannot read " + path.string() + ": " + text);
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Cards without "= " in columns 9 and 10, such as COMMENT and HISTORY, carry no value and are
// passed over.
std::optional<std::string> ReadImage::keyword(const std::string& name) const {
  for (const std::string& card : cards) {
    if (trim(card.substr(0, 8)) != name || card.substr(8, 2) != "= ") continue;
    std::string value = trim(card.substr(10));
    if (!value.empty() && value[0] == '\'') {
      // A string: up to the closing quote ('' stands for one quote inside).
      std::size_t i = 1;
      // Doubled quotes are stepped over as a pair and stay doubled: 'a''b' / note yields 'a''b',
      // and a slash inside the quotes does not end the value.
      while (i < value.size()) {
        if (value[i] == '\'' && i + 1 < value.size() && value[i + 1] == '\'')
          i += 2;
        else if (value[i] == '\'')
          break;
        else
          ++i;
      }
      return value.substr(0, i + 1);
    }
    value = value.substr(0, value.find('/'));
    return trim(value);
  }
  return std::nullopt;
}

std::optional<double> ReadImage::number(const std::string& name) const {
  const auto text = keyword(name);
  if (!text) return std::nullopt;
  // std::stod throws std::invalid_argument for a quoted string or a logical T or F; only a missing
  // keyword gives nullopt.
  return std::stod(*text);
}

ReadImage readImage(const std::filesystem::path& path) {
  ReadImage image;
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_diskfile(&file, path.c_str(), READONLY, &status);
  check(status, path);
  try {
    int count = 0;
    fits_get_hdrspace(file, &count, nullptr, &status);
    for (int i = 1; i <= count; ++i) {
      char card[FLEN_CARD] = {};
      fits_read_record(file, i, card, &status);
      std::string text(card);
      // cfitsio drops trailing blanks; the padding keeps substr(10) in range and gives wcspih its
      // fixed 80-character records.
      text.resize(80, ' ');
      image.cards.push_back(text);
    }
    int naxis = 0;
    long axes[2] = {0, 0};
    fits_get_img_param(file, 2, &image.bitpix, &naxis, axes, &status);
    check(status, path);
    image.width = static_cast<int>(axes[0]);
    image.height = static_cast<int>(axes[1]);
    const auto n = static_cast<LONGLONG>(axes[0]) * axes[1];
    image.physical.resize(static_cast<std::size_t>(n));
    image.stored.resize(static_cast<std::size_t>(n));
    int anyNull = 0;
    fits_read_img(file, TDOUBLE, 1, n, nullptr, image.physical.data(), &anyNull, &status);
    // Must follow the physical read, because it switches off the header's scaling for later reads.
    // With BZERO 32768 and BSCALE 1, a stored -32768 is 0 in physical and -32768 here.
    fits_set_bscale(file, 1.0, 0.0, &status);
    fits_read_img(file, TDOUBLE, 1, n, nullptr, image.stored.data(), &anyNull, &status);
    check(status, path);
  } catch (...) {
    // A fresh status, so that closing does not disturb the error being rethrown.
    int ignored = 0;
    fits_close_file(file, &ignored);
    throw;
  }
  fits_close_file(file, &status);
  check(status, path);
  return image;
}

HeaderWcs::HeaderWcs(const ReadImage& image) {
  std::string header;
  for (const std::string& card : image.cards) header += card;
  int rejected = 0;
  const int status =
      wcspih(header.data(), static_cast<int>(image.cards.size()), WCSHDR_all, 0, &rejected, &count_, &wcs_);
  if (status != 0 || count_ < 1) throw std::runtime_error("wcspih found no plate solution");
  if (wcsset(wcs_) != 0) throw std::runtime_error("wcsset failed on the header's plate solution");
}

// wcspih allocated the whole array of count_ solutions, hence wcsvfree rather than a plain free.
HeaderWcs::~HeaderWcs() { wcsvfree(&count_, &wcs_); }

std::pair<double, double> HeaderWcs::toPixel(double ra, double dec) {
  // World coordinates go in header axis order, so this expects right ascension on axis 1 and
  // declination on axis 2.
  double world[2] = {ra, dec}, phi, theta, imgcrd[2], pixcrd[2];
  int stat[1];
  if (wcss2p(wcs_, 1, 2, world, &phi, &theta, imgcrd, pixcrd, stat) != 0)
    throw std::runtime_error("wcss2p failed");
  return {pixcrd[0], pixcrd[1]};
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    // On the last field tab is npos and substr clamps the huge count; "a", TAB, TAB, "b" gives
    // three fields, the middle one empty.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

}  // namespace vellumar::testing
