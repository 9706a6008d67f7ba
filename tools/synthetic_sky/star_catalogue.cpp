#include "star_catalogue.h"

#include <fitsio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vellumar::synthetic {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

std::string reason(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  return std::string(text) + " (cfitsio status " + std::to_string(status) + ")";
}

struct Fits {
  fitsfile* file = nullptr;
  ~Fits() {
    int ignored = 0;
    if (file) fits_close_file(file, &ignored);
  }
};

// The value as written with this many decimals, read back.
double decimal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::strtod(text, nullptr);
}

}  // namespace

void writeStarTable(const std::filesystem::path& path, const std::vector<SyntheticStar>& stars) {
  std::vector<const SyntheticStar*> order;
  for (const SyntheticStar& s : stars) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(),
                   [](const SyntheticStar* a, const SyntheticStar* b) { return a->vMag < b->vMag; });
  std::vector<double> ra, dec;
  std::vector<float> mag;
  for (const SyntheticStar* s : order) {
    ra.push_back(s->ra);
    dec.push_back(s->dec);
    mag.push_back(static_cast<float>(s->vMag));
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  Fits fits;
  int status = 0;
  const auto check = [&](const char* what) {
    if (status != 0) {
      std::filesystem::remove(path, ignored);
      throw std::runtime_error(std::string("Cannot write ") + what + " to " + path.string() + ": " + reason(status));
    }
  };
  fits_create_diskfile(&fits.file, path.c_str(), &status);
  check("the star table");
  char ttype[3][8] = {"RA", "DEC", "MAG"};
  char tform[3][8] = {"1D", "1D", "1E"};
  char tunit[3][8] = {"deg", "deg", "mag"};
  char* types[3] = {ttype[0], ttype[1], ttype[2]};
  char* forms[3] = {tform[0], tform[1], tform[2]};
  char* units[3] = {tunit[0], tunit[1], tunit[2]};
  fits_create_tbl(fits.file, BINARY_TBL, static_cast<LONGLONG>(ra.size()), 3, types, forms, units, "STARS",
                  &status);
  check("the star table");
  if (!ra.empty()) {
    fits_write_col(fits.file, TDOUBLE, 1, 1, 1, static_cast<LONGLONG>(ra.size()), ra.data(), &status);
    fits_write_col(fits.file, TDOUBLE, 2, 1, 1, static_cast<LONGLONG>(dec.size()), dec.data(), &status);
    fits_write_col(fits.file, TFLOAT, 3, 1, 1, static_cast<LONGLONG>(mag.size()), mag.data(), &status);
    check("the stars");
  }
  fits_close_file(fits.file, &status);
  fits.file = nullptr;
  check("the star table");
}

std::vector<ListedStar> readIndexStars(const std::filesystem::path& indexFile, double ra, double dec,
                                       double radius) {
  if constexpr (std::endian::native != std::endian::little)
    throw std::runtime_error("Reading index files needs a little-endian machine.");
  Fits fits;
  int status = 0;
  const auto fail = [&](const std::string& what) -> std::runtime_error {
    return std::runtime_error("Cannot read the stars of the index file " + indexFile.string() + ": " + what);
  };
  if (fits_open_diskfile(&fits.file, indexFile.c_str(), READONLY, &status)) throw fail(reason(status));
  int hdus = 0;
  fits_get_num_hdus(fits.file, &hdus, &status);
  // Each part of an index file is a one-column table named by its column.
  // The star tree's parts hold raw native-endian values; the magnitudes are
  // an ordinary FITS column (big-endian), read through cfitsio.
  std::vector<unsigned char> points, range;
  std::vector<float> magnitudes;
  long long count = 0;
  for (int hdu = 2; hdu <= hdus && status == 0; ++hdu) {
    int type = 0;
    fits_movabs_hdu(fits.file, hdu, &type, &status);
    if (status != 0 || type != BINARY_TBL) continue;
    char name[FLEN_VALUE] = {};
    int missing = 0;
    fits_read_key(fits.file, TSTRING, "TTYPE1", name, nullptr, &missing);
    if (missing != 0) continue;
    long rows = 0, width = 0;
    int keyStatus = 0;
    fits_get_num_rows(fits.file, &rows, &keyStatus);
    fits_read_key(fits.file, TLONG, "NAXIS1", &width, nullptr, &keyStatus);
    if (keyStatus != 0) continue;
    const std::string column = name;
    if (column == "MAG_VT" || column == "MAG") {
      magnitudes.resize(static_cast<size_t>(rows));
      if (rows > 0)
        fits_read_col(fits.file, TFLOAT, 1, 1, 1, rows, nullptr, magnitudes.data(), nullptr, &status);
      continue;
    }
    std::vector<unsigned char>* into = column == "kdtree_data_stars"    ? &points
                                       : column == "kdtree_range_stars" ? &range
                                                                        : nullptr;
    if (!into) continue;
    into->resize(static_cast<size_t>(rows) * static_cast<size_t>(width));
    if (!into->empty()) fits_read_tblbytes(fits.file, 1, 1, static_cast<LONGLONG>(into->size()), into->data(), &status);
    if (into == &points) count = rows;
  }
  if (status != 0) throw fail(reason(status));
  if (points.size() != static_cast<size_t>(count) * 12 || range.size() != 7 * sizeof(double) || count == 0)
    throw fail("it holds no star tree of 32-bit points");
  if (magnitudes.size() != static_cast<size_t>(count)) throw fail("it holds no magnitudes");
  double minimum[3], scale;
  std::memcpy(minimum, range.data(), sizeof minimum);
  std::memcpy(&scale, range.data() + 6 * sizeof(double), sizeof scale);
  const double cx = std::cos(dec * degree) * std::cos(ra * degree), cy = std::cos(dec * degree) * std::sin(ra * degree),
               cz = std::sin(dec * degree);
  const double within = std::cos(radius * degree);
  std::vector<ListedStar> stars;
  for (long long i = 0; i < count; ++i) {
    uint32_t q[3];
    std::memcpy(q, points.data() + i * 12, sizeof q);
    const double x = minimum[0] + q[0] / scale, y = minimum[1] + q[1] / scale, z = minimum[2] + q[2] / scale;
    const double norm = std::sqrt(x * x + y * y + z * z);
    if ((x * cx + y * cy + z * cz) / norm < within) continue;
    const float mag = magnitudes[static_cast<size_t>(i)];
    double starRa = std::atan2(y, x) / degree;
    if (starRa < 0) starRa += 360.0;
    stars.push_back({starRa, std::asin(std::clamp(z / norm, -1.0, 1.0)) / degree, mag});
  }
  return stars;
}

std::vector<SyntheticStar> makeListedStars(const FieldOptions& o, Projection& projection) {
  std::vector<SyntheticStar> stars;
  stars.reserve(o.listedStars.size());
  for (const ListedStar& listed : o.listedStars) {
    SyntheticStar star;
    star.kind = StarKind::Solar;
    star.ra = decimal(listed.ra, 7);
    star.dec = decimal(listed.dec, 7);
    star.vMag = decimal(listed.vMag, 3);
    star.bMag = decimal(listed.vMag + o.solarBv, 3);
    star.rMag = decimal(listed.vMag - o.solarVr, 3);
    star.redFlux = o.referenceRedFlux * std::pow(10.0, -0.4 * (star.rMag - o.referenceMag));
    star.greenFlux = star.redFlux / o.trueGreen;
    star.blueFlux = star.redFlux / o.trueBlue;
    const PixelPosition p = projection.toPixel({star.ra, star.dec});
    star.wcsX = p.x;
    star.wcsY = p.y;
    star.rgbX = p.x - 1.0;
    star.rgbY = o.mirrorRgb ? o.height - p.y : p.y - 1.0;
    star.onImage =
        star.rgbX >= -0.5 && star.rgbX < o.width - 0.5 && star.rgbY >= -0.5 && star.rgbY < o.height - 0.5;
    stars.push_back(star);
  }
  return stars;
}

}  // namespace vellumar::synthetic
