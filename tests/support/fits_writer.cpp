/*
 * Writes test images through cfitsio and builds raw header text as plain strings. writeFits hands
 * one status variable to its cfitsio calls, which do nothing once it is non-zero, so the first
 * failure survives until the next check turns it into an exception. The order is fixed: file,
 * optional empty primary, image header, keywords, scaling reset, pixels, close.
 */
#include "support/fits_writer.h"

#include <fitsio.h>

#include <stdexcept>

namespace vellumar::testing {

namespace {

void check(int status, const char* what) {
  if (status != 0) {
    char text[FLEN_STATUS];
    fits_get_errstatus(status, text);
    throw std::runtime_error(std::string("cfitsio ") + what + ": " + text);
  }
}

}  // namespace

void writeFits(const std::filesystem::path& path, const FitsImage& image) {
  // cfitsio will not create a file over an existing one, so the old one goes first; a missing file
  // is no error here.
  std::filesystem::remove(path);
  int status = 0;
  fitsfile* f = nullptr;
  fits_create_file(&f, path.c_str(), &status);
  check(status, "create");
  if (image.placement != FitsPlacement::primary) {
    fits_create_img(f, BYTE_IMG, 0, nullptr, &status);
    if (image.placement == FitsPlacement::compressed) {
      // RICE_1 serves the integers up to 32 bits, GZIP_1 the 64-bit and floating-point types.
      // Quantize level 0 keeps floats from being rounded to scaled integers, which would lose
      // digits.
      fits_set_compression_type(f, image.bitpix < 0 || image.bitpix == 64 ? GZIP_1 : RICE_1, &status);
      if (image.bitpix < 0) fits_set_quantize_level(f, 0.0f, &status);
    }
    check(status, "primary header");
  }
  long axes[3] = {image.width, image.height, image.planes};
  fits_create_img(f, image.bitpix, image.planes > 0 ? 3 : 2, axes, &status);
  for (const FitsKeyword& k : image.keywords) {
    char* comment = k.comment.empty() ? nullptr : const_cast<char*>(k.comment.c_str());
    char* name = const_cast<char*>(k.name.c_str());
    if (auto s = std::get_if<std::string>(&k.value)) {
      fits_update_key_str(f, name, const_cast<char*>(s->c_str()), comment, &status);
    } else if (auto d = std::get_if<double>(&k.value)) {
      fits_update_key_dbl(f, name, *d, -15, comment, &status);
    } else if (auto l = std::get_if<long long>(&k.value)) {
      fits_update_key_lng(f, name, *l, comment, &status);
    } else if (auto b = std::get_if<bool>(&k.value)) {
      fits_update_key_log(f, name, *b ? 1 : 0, comment, &status);
    } else if (auto r = std::get_if<RawCard>(&k.value)) {
      // Appends the card where the others update a card of the same name, so a keyword can occur
      // twice.
      fits_write_record(f, r->text.c_str(), &status);
    }
  }
  check(status, "keywords");
  // Write the values as stored: no scaling by the BZERO/BSCALE just written.
  fits_set_bscale(f, 1.0, 0.0, &status);
  if (!image.stored.empty()) {
    const auto count = static_cast<LONGLONG>(image.stored.size());
    if (image.placement == FitsPlacement::compressed) {
      // Tile compression takes the values in the image's own type only.
      const auto write = [&](auto sample, int datatype) {
        std::vector<decltype(sample)> values(image.stored.begin(), image.stored.end());
        fits_write_img(f, datatype, 1, count, values.data(), &status);
      };
      switch (image.bitpix) {
        case 8: write(static_cast<unsigned char>(0), TBYTE); break;
        case 16: write(short{0}, TSHORT); break;
        case 32: write(int{0}, TINT); break;
        case 64: write(LONGLONG{0}, TLONGLONG); break;
        case -32: write(0.0f, TFLOAT); break;
        default: write(0.0, TDOUBLE); break;
      }
    } else {
      fits_write_img(f, TDOUBLE, 1, count, const_cast<double*>(image.stored.data()), &status);
    }
  }
  check(status, "pixels");
  fits_close_file(f, &status);
  check(status, "close");
}

std::string card(const std::string& keyword, const std::string& value, const std::string& comment) {
  std::string c = keyword;
  c.resize(8, ' ');
  if (!value.empty()) {
    c += "= ";
    std::string v = value;
    // Numbers are right-aligned in 20 characters: "32768" gets 15 blanks in front and ends in
    // column 30 (8 + 2 + 20). A quoted string has to open in column 11, so it is not moved.
    if (v.size() < 20 && v[0] != '\'') v.insert(0, 20 - v.size(), ' ');
    c += v;
    if (!comment.empty()) c += " / " + comment;
  } else if (!comment.empty()) {
    c += comment;
  }
  c.resize(80, ' ');
  return c;
}

std::string headerRecords(const std::vector<std::string>& cards) {
  std::string out;
  for (const std::string& c : cards) {
    std::string padded = c;
    padded.resize(80, ' ');
    out += padded;
  }
  // Three cards make 240 bytes and get 2640 blanks; 36 cards fill a record and get none, and an
  // empty list stays empty.
  if (out.size() % 2880 != 0) out.resize(out.size() + (2880 - out.size() % 2880), ' ');
  return out;
}

}  // namespace vellumar::testing
