#include "fits_output.h"

#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vellumar::synthetic {

namespace {

// The scale of PixInsight floating-point data: the program multiplies them
// by 65000 to get back to 16-bit ADU.
constexpr double pixInsightScale = 65000.0;

std::string cfitsioReason(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  return std::string(text) + " (cfitsio status " + std::to_string(status) + ")";
}

// Closes the file on every path; a file not closed by close() was not
// written completely and is removed, so no half file is left behind.
class FitsFile {
 public:
  explicit FitsFile(const std::filesystem::path& path) : path_(path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    int status = 0;
    if (fits_create_diskfile(&file_, path.c_str(), &status))
      throw std::runtime_error("Cannot create " + path.string() + ": " + cfitsioReason(status));
  }
  ~FitsFile() {
    if (!file_) return;
    int status = 0;
    fits_close_file(file_, &status);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  FitsFile(const FitsFile&) = delete;
  FitsFile& operator=(const FitsFile&) = delete;

  fitsfile* get() { return file_; }
  void check(int status, const std::string& what) {
    if (status == 0) return;
    throw std::runtime_error("Cannot write " + what + " to " + path_.string() + ": " + cfitsioReason(status));
  }
  void close() {
    int status = 0;
    fits_close_file(file_, &status);
    file_ = nullptr;
    if (status != 0) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
      throw std::runtime_error("Cannot close " + path_.string() + ": " + cfitsioReason(status));
    }
  }

 private:
  std::filesystem::path path_;
  fitsfile* file_ = nullptr;
};

void writeKeyword(FitsFile& file, const HeaderKeyword& keyword) {
  int status = 0;
  char* comment = const_cast<char*>(keyword.comment.c_str());
  char* name = const_cast<char*>(keyword.name.c_str());
  if (const auto* text = std::get_if<std::string>(&keyword.value)) {
    fits_write_key_str(file.get(), name, text->c_str(), comment, &status);
  } else if (const auto* number = std::get_if<double>(&keyword.value)) {
    // Up to 15 significant digits, "E" exponents only where needed.
    fits_write_key_dbl(file.get(), name, *number, -15, comment, &status);
  } else {
    fits_write_key_lng(file.get(), name, std::get<long long>(keyword.value), comment, &status);
  }
  file.check(status, "the keyword " + keyword.name);
}

template <typename Stored>
void writePixels(FitsFile& file, int datatype, const StoredFormat& format, const std::vector<float>& adu) {
  constexpr std::size_t chunk = 1 << 20;
  std::vector<Stored> buffer(std::min(chunk, adu.size()));
  for (std::size_t first = 0; first < adu.size(); first += chunk) {
    const std::size_t n = std::min(chunk, adu.size() - first);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<Stored>(storedValue(format, adu[first + i]));
    int status = 0;
    fits_write_img(file.get(), datatype, static_cast<LONGLONG>(first + 1), static_cast<LONGLONG>(n),
                   buffer.data(), &status);
    file.check(status, "the pixels");
  }
}

}  // namespace

double storedValue(const StoredFormat& format, float adu) {
  const double value = adu;
  switch (format.format) {
    case PixelFormat::Unsigned16: {
      // With BZERO 32767 the stored short reaches 65534 at most.
      const double top = format.unsignedZero == 32767 ? 65534.0 : 65535.0;
      return std::clamp(std::nearbyint(value), 0.0, top);
    }
    case PixelFormat::Signed16:
      return std::clamp(std::nearbyint(value), -32768.0, 32767.0);
    case PixelFormat::Integer32:
      return std::clamp(std::nearbyint(value), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                        static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    case PixelFormat::Float32:
      if (format.pixInsight) return std::clamp(static_cast<float>(value / pixInsightScale), 0.0f, 1.0f);
      return value;
  }
  return value;
}

void writeFitsImage(const std::filesystem::path& path, const StoredFormat& format, int width, int height,
                    const std::vector<float>& adu, const HeaderKeywords& keywords) {
  FitsFile file(path);
  long axes[2] = {width, height};
  int status = 0;
  switch (format.format) {
    case PixelFormat::Unsigned16:
      if (format.unsignedZero == 32768) {
        // cfitsio writes BZERO 32768 and BSCALE 1 itself for this type.
        fits_create_img(file.get(), USHORT_IMG, 2, axes, &status);
        file.check(status, "the image header");
      } else {
        fits_create_img(file.get(), SHORT_IMG, 2, axes, &status);
        file.check(status, "the image header");
        writeKeyword(file, {"BSCALE", 1.0, "physical = stored * BSCALE + BZERO"});
        writeKeyword(file, {"BZERO", static_cast<double>(format.unsignedZero), "offset of unsigned data"});
        fits_set_bscale(file.get(), 1.0, format.unsignedZero, &status);
        file.check(status, "the scaling");
      }
      break;
    case PixelFormat::Signed16:
      fits_create_img(file.get(), SHORT_IMG, 2, axes, &status);
      break;
    case PixelFormat::Integer32:
      fits_create_img(file.get(), LONG_IMG, 2, axes, &status);
      break;
    case PixelFormat::Float32:
      fits_create_img(file.get(), FLOAT_IMG, 2, axes, &status);
      break;
  }
  file.check(status, "the image header");
  for (const HeaderKeyword& keyword : keywords) writeKeyword(file, keyword);

  switch (format.format) {
    case PixelFormat::Unsigned16:
      writePixels<unsigned short>(file, TUSHORT, format, adu);
      break;
    case PixelFormat::Signed16:
      writePixels<short>(file, TSHORT, format, adu);
      break;
    case PixelFormat::Integer32:
      writePixels<int>(file, TINT, format, adu);
      break;
    case PixelFormat::Float32:
      writePixels<float>(file, TFLOAT, format, adu);
      break;
  }
  file.close();
}

}  // namespace vellumar::synthetic
