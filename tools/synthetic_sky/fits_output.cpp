#include "fits_output.h"

#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vellumar::synthetic {

namespace {

// The scale of PixInsight floating-point data: the program multiplies them
// by 65000 to get back to 16-bit ADU.
constexpr double pixInsightScale = 65000.0;
// Normalised data: 0..1 standing for 0..65535.
constexpr double normalisedScale = 65535.0;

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

// Writes one keyword; a cfitsio status is returned, not raised.
int writeKeyword(fitsfile* file, const HeaderKeyword& keyword) {
  int status = 0;
  char* comment = const_cast<char*>(keyword.comment.c_str());
  char* name = const_cast<char*>(keyword.name.c_str());
  if (const auto* text = std::get_if<std::string>(&keyword.value)) {
    fits_write_key_str(file, name, text->c_str(), comment, &status);
  } else if (const auto* number = std::get_if<double>(&keyword.value)) {
    // Up to 15 significant digits, "E" exponents only where needed.
    fits_write_key_dbl(file, name, *number, -15, comment, &status);
  } else {
    fits_write_key_lng(file, name, std::get<long long>(keyword.value), comment, &status);
  }
  return status;
}

void writeKeywords(FitsFile& file, const HeaderKeywords& keywords) {
  for (const HeaderKeyword& keyword : keywords) file.check(writeKeyword(file.get(), keyword), "the keyword " + keyword.name);
}

template <typename Stored>
void writePixels(FitsFile& file, int datatype, const StoredFormat& format, const std::vector<float>& adu,
                 const StoredPixels* given, LONGLONG offset) {
  constexpr std::size_t chunk = 1 << 20;
  std::vector<Stored> buffer(std::min(chunk, adu.size()));
  auto next = given ? given->begin() : StoredPixels::const_iterator{};
  for (std::size_t first = 0; first < adu.size(); first += chunk) {
    const std::size_t n = std::min(chunk, adu.size() - first);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<Stored>(storedValue(format, adu[first + i]));
    for (; given && next != given->end() && next->first < first + n; ++next)
      buffer[next->first - first] = static_cast<Stored>(next->second);
    int status = 0;
    fits_write_img(file.get(), datatype, offset + static_cast<LONGLONG>(first + 1), static_cast<LONGLONG>(n),
                   buffer.data(), &status);
    file.check(status, "the pixels");
  }
}

// cfitsio's image type of a format, and the keywords it does not write
// itself.
int imageType(const StoredFormat& format) {
  switch (format.format) {
    case PixelFormat::Unsigned16:
      return format.unsignedZero == 32768 ? USHORT_IMG : SHORT_IMG;
    case PixelFormat::Signed16:
    case PixelFormat::Scaled16:
      return SHORT_IMG;
    case PixelFormat::Integer32:
      return LONG_IMG;
    case PixelFormat::Float32:
      return FLOAT_IMG;
    case PixelFormat::Unsigned8:
      return BYTE_IMG;
    case PixelFormat::Unsigned32:
      return ULONG_IMG;  // BZERO 2147483648 written by cfitsio
    case PixelFormat::Integer64:
      return LONGLONG_IMG;
    case PixelFormat::Float64:
      return DOUBLE_IMG;
  }
  return SHORT_IMG;
}

void writeScaling(FitsFile& file, const StoredFormat& format) {
  double scale = 1.0, zero = 0.0;
  if (format.format == PixelFormat::Unsigned16 && format.unsignedZero != 32768) {
    zero = format.unsignedZero;
    writeKeywords(file, {{"BSCALE", 1.0, "physical = stored * BSCALE + BZERO"},
                         {"BZERO", zero, "offset of unsigned data"}});
  } else if (format.format == PixelFormat::Scaled16) {
    scale = scaled16Scale;
    zero = scaled16Zero;
    writeKeywords(file, {{"BSCALE", scale, "physical = stored * BSCALE + BZERO"},
                         {"BZERO", zero, "physical = stored * BSCALE + BZERO"}});
  } else {
    return;
  }
  int status = 0;
  fits_set_bscale(file.get(), scale, zero, &status);
  file.check(status, "the scaling");
}

void writePlane(FitsFile& file, const StoredFormat& format, const std::vector<float>& adu,
                const StoredPixels* given, LONGLONG offset) {
  switch (format.format) {
    case PixelFormat::Unsigned16:
      writePixels<unsigned short>(file, TUSHORT, format, adu, given, offset);
      break;
    case PixelFormat::Signed16:
      writePixels<short>(file, TSHORT, format, adu, given, offset);
      break;
    case PixelFormat::Integer32:
      writePixels<int>(file, TINT, format, adu, given, offset);
      break;
    case PixelFormat::Float32:
      writePixels<float>(file, TFLOAT, format, adu, given, offset);
      break;
    case PixelFormat::Unsigned8:
      writePixels<unsigned char>(file, TBYTE, format, adu, given, offset);
      break;
    case PixelFormat::Unsigned32:
      writePixels<unsigned int>(file, TUINT, format, adu, given, offset);
      break;
    case PixelFormat::Integer64:
      writePixels<LONGLONG>(file, TLONGLONG, format, adu, given, offset);
      break;
    case PixelFormat::Scaled16:
    case PixelFormat::Float64:
      // Physical values; cfitsio applies the scaling of Scaled16.
      writePixels<double>(file, TDOUBLE, format, adu, given, offset);
      break;
  }
}

bool isFloat(PixelFormat f) { return f == PixelFormat::Float32 || f == PixelFormat::Float64; }

}  // namespace

double storedValue(const StoredFormat& format, float adu) {
  const double value = adu;
  const double physical = value * format.gain;
  switch (format.format) {
    case PixelFormat::Unsigned16: {
      // With BZERO 32767 the stored short reaches 65534 at most.
      const double top = format.unsignedZero == 32767 ? 65534.0 : 65535.0;
      return std::clamp(std::nearbyint(physical), 0.0, top);
    }
    case PixelFormat::Signed16:
      return std::clamp(std::nearbyint(physical), -32768.0, 32767.0);
    case PixelFormat::Integer32:
      return std::clamp(std::nearbyint(physical), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                        static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    case PixelFormat::Unsigned8:
      return std::clamp(std::nearbyint(physical), 0.0, 255.0);
    case PixelFormat::Scaled16: {
      const double stored = std::clamp(std::nearbyint((physical - scaled16Zero) / scaled16Scale), -32768.0, 32767.0);
      return stored * scaled16Scale + scaled16Zero;
    }
    case PixelFormat::Unsigned32:
      return std::clamp(std::nearbyint(physical), 0.0, 4294967295.0);
    case PixelFormat::Integer64:
      return std::nearbyint(physical);
    case PixelFormat::Float32:
      if (format.pixInsight) return std::clamp(static_cast<float>(value / pixInsightScale), 0.0f, 1.0f);
      if (format.normalised) return std::clamp(static_cast<float>(value / normalisedScale), 0.0f, 1.0f);
      return value;
    case PixelFormat::Float64:
      if (format.normalised) return std::clamp(value / normalisedScale, 0.0, 1.0);
      return value;
  }
  return value;
}

void writeFitsImage(const std::filesystem::path& path, const StoredFormat& format, int width, int height,
                    const std::vector<const std::vector<float>*>& planes, const HeaderKeywords& keywords,
                    const std::vector<const StoredPixels*>& given) {
  FitsFile file(path);
  int status = 0;
  if (format.layout == ImageLayout::Extension) {
    // An empty primary header; the image follows as the first extension.
    fits_create_img(file.get(), BYTE_IMG, 0, nullptr, &status);
    file.check(status, "the primary header");
  } else if (format.layout == ImageLayout::Compressed) {
    // Lossless: Rice for integers, gzip without quantisation for floats.
    fits_set_compression_type(file.get(), isFloat(format.format) ? GZIP_1 : RICE_1, &status);
    if (isFloat(format.format)) fits_set_quantize_level(file.get(), 0.0f, &status);
    file.check(status, "the compression");
  }
  long axes[3] = {width, height, static_cast<long>(planes.size())};
  fits_create_img(file.get(), imageType(format), planes.size() > 1 ? 3 : 2, axes, &status);
  file.check(status, "the image header");
  writeScaling(file, format);
  writeKeywords(file, keywords);
  const LONGLONG planeSize = static_cast<LONGLONG>(width) * height;
  for (std::size_t p = 0; p < planes.size(); ++p)
    writePlane(file, format, *planes[p], p < given.size() ? given[p] : nullptr, static_cast<LONGLONG>(p) * planeSize);
  file.close();
}

void writeHeaderOnly(const std::filesystem::path& path, const HeaderKeywords& keywords) {
  FitsFile file(path);
  int status = 0;
  fits_create_img(file.get(), BYTE_IMG, 0, nullptr, &status);
  file.check(status, "the header");
  writeKeywords(file, keywords);
  file.close();
}

std::string headerText(const HeaderKeywords& keywords) {
  void* memory = nullptr;
  std::size_t size = 0;
  fitsfile* file = nullptr;
  int status = 0;
  fits_create_memfile(&file, &memory, &size, 2880, std::realloc, &status);
  fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
  for (const HeaderKeyword& keyword : keywords)
    if (status == 0) status = writeKeyword(file, keyword);
  char* header = nullptr;
  int count = 0;
  if (status == 0) fits_hdr2str(file, 0, nullptr, 0, &header, &count, &status);
  std::string text;
  if (status == 0) text.assign(header, static_cast<std::size_t>(count) * 80);
  if (header) fits_free_memory(header, &status);
  int closing = 0;
  fits_close_file(file, &closing);
  std::free(memory);
  if (status != 0) throw std::runtime_error("Cannot write the keywords into a header: " + cfitsioReason(status));
  return text;
}

}  // namespace vellumar::synthetic
