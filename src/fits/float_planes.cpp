#include "fits/float_planes.h"

#include <fitsio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "fits/cfitsio_file.h"
#include "fits/mono_copy.h"

namespace vellumar {

namespace {

// cfitsio's text for a status, and its oldest queued message, which usually
// says more ("error writing to FITS file").
std::string cfitsioReason(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  std::string reason = text;
  char message[FLEN_ERRMSG] = {};
  if (fits_read_errmsg(message) && std::strlen(message) > 0 && reason.find(message) == std::string::npos)
    reason += " (" + std::string(message) + ")";
  // Empties cfitsio's message queue, so that messages left from this failure do not turn up in the
  // text of a later one.
  fits_clear_errmsg();
  return reason;
}

// Closes a cfitsio file on every path.
struct OpenFits {
  fitsfile* file = nullptr;
  ~OpenFits() {
    int ignored = 0;
    if (file) fits_close_file(file, &ignored);
  }
};

// The memory cfitsio writes a file into; freed on every path.
struct MemoryFile {
  void* bytes = nullptr;
  size_t size = 0;
  ~MemoryFile() { std::free(bytes); }
};

constexpr size_t fitsRecord = 2880;

// The memory of a header made by cfitsio grows while the cards are written
// and not once they are taken (floatImageHeader).
thread_local bool headerTaken = false;

void* growHeaderMemory(void* bytes, size_t size) { return headerTaken ? nullptr : std::realloc(bytes, size); }

struct GrowthAllowed {
  GrowthAllowed() { headerTaken = false; }
  ~GrowthAllowed() {
    headerTaken = false;
    // The close's refusal leaves its messages: they belong to nobody.
    fits_clear_errmsg();
  }
};

struct GrowthRefusedAtClose {
  ~GrowthRefusedAtClose() { headerTaken = true; }
};

// The zeros that fill the data unit of `dataBytes` to a whole record.
void writeDataFill(FreshFile& out, size_t dataBytes) {
  const char zeros[fitsRecord] = {};
  out.write(zeros, (fitsRecord - dataBytes % fitsRecord) % fitsRecord);
}

}  // namespace

ImageLayout primaryPlaneLayout(const std::filesystem::path& path, int plane) {
  auto fail = [&](const std::string& reason) -> ImageLayout {
    throw OperationError("Cannot read the image in \"" + path.string() + "\". " + reason);
  };
  ImageLayout layout;
  {
    CfitsioFile file = CfitsioFile::openForReading(path);
    int status = 0, bitpix = 0, naxis = 0;
    long axes[3] = {0, 0, 0};
    fits_get_img_param(file.get(), 3, &bitpix, &naxis, axes, &status);
    file.check(status, "Cannot read the image in");
    if (naxis != 2 && naxis != 3)
      return fail("It holds no image of two or three axes (NAXIS " + std::to_string(naxis) + ").");
    long planes = naxis == 3 ? axes[2] : 1;
    if (plane < 1 || plane > planes)
      return fail("It has no plane " + std::to_string(plane) + " (it holds " + std::to_string(planes) + ").");
    if (axes[0] <= 0 || axes[1] <= 0 || axes[0] > std::numeric_limits<int32_t>::max() ||
        axes[1] > std::numeric_limits<int32_t>::max())
      return fail("Its size is not usable.");
    layout.known = true;
    layout.hdu = 1;
    layout.planes = static_cast<int32_t>(planes);
    layout.plane = plane;
    layout.width = static_cast<int32_t>(axes[0]);
    layout.height = static_cast<int32_t>(axes[1]);
  }
  return layout;
}

FloatPlane readFloatPlane(const std::filesystem::path& path, int plane, FileIdentity* opened) {
  return readFloatPlane(path, primaryPlaneLayout(path, plane), opened);
}

FloatPlane readFloatPlane(const std::filesystem::path& path, const ImageLayout& layout,
                          FileIdentity* opened) {
  FloatPlane out;
  out.width = layout.width;
  out.height = layout.height;
  out.values = readPlaneValues(path, layout, layout.plane, opened);
  return out;
}

std::string floatImageHeader(const std::filesystem::path& shown, int32_t width, int32_t height, size_t planes,
                             const std::vector<std::string>& cards, const std::vector<std::string>& history) {
  const std::string name = shown.string();
  auto fail = [&](int status) {
    int errorNumber = errno;
    std::string reason = cfitsioReason(status);
    if (errorNumber != 0) reason += ": " + std::string(std::strerror(errorNumber));
    throw OperationError("Cannot write file \"" + name + "\". " + reason);
  };
  // cfitsio makes the header in memory; its cards are taken as they stand
  // (fits_hdr2str), never flushed: a flush or a close would first write the
  // data unit it was never given, in full. The close is made to fail at once
  // by refusing it more memory.
  const size_t headerCards = 64 + cards.size() + 4 * history.size();
  MemoryFile memory;
  memory.size = (headerCards * 80) / fitsRecord * fitsRecord + fitsRecord;
  memory.bytes = std::malloc(memory.size);
  if (!memory.bytes) throw OperationError("Cannot write file \"" + name + "\". Not enough memory");

  // errno is cleared before each call, so that a reason the system gives
  // belongs to the call that failed.
  GrowthAllowed allowed;
  OpenFits fits;
  GrowthRefusedAtClose refusedAtClose;
  int status = 0;
  errno = 0;
  if (fits_create_memfile(&fits.file, &memory.bytes, &memory.size, fitsRecord, growHeaderMemory, &status))
    fail(status);
  long axes[3] = {width, height, static_cast<long>(planes)};
  errno = 0;
  if (fits_create_img(fits.file, FLOAT_IMG, planes > 1 ? 3 : 2, axes, &status)) fail(status);
  for (const std::string& card : cards) {
    errno = 0;
    if (fits_write_record(fits.file, card.c_str(), &status)) fail(status);
  }
  for (const std::string& line : history) {
    errno = 0;
    if (fits_write_history(fits.file, line.c_str(), &status)) fail(status);
  }
  char* text = nullptr;
  int count = 0;
  errno = 0;
  if (fits_hdr2str(fits.file, 0, nullptr, 0, &text, &count, &status)) fail(status);
  std::string header(text, std::strlen(text));
  fits_free_memory(text, &status);
  // The cards end with END; blanks fill the last record.
  if (count <= 0 || header.size() != static_cast<size_t>(count) * 80 ||
      header.compare(header.size() - 80, 3, "END") != 0)
    throw OperationError("Cannot write file \"" + name + "\". The header made in memory is incomplete.");
  header.append((fitsRecord - header.size() % fitsRecord) % fitsRecord, ' ');
  return header;
}

void toFileOrder(float* values, size_t count) {
  auto* words = reinterpret_cast<uint32_t*>(values);
  for (size_t i = 0; i < count; ++i) words[i] = __builtin_bswap32(words[i]);
}

void writeFileOrderPlanes(FreshFile& out, std::string_view header, const std::vector<const float*>& planes,
                          size_t valuesPerPlane) {
  out.write(header.data(), header.size());
  const size_t planeBytes = valuesPerPlane * sizeof(float);
  for (const float* plane : planes) out.write(plane, planeBytes);
  writeDataFill(out, planeBytes * planes.size());
}

void writeFloatPlanes(FreshFile& out, const std::vector<const FloatPlane*>& planes,
                      const std::vector<std::string>& cards, const std::vector<std::string>& history) {
  const std::string name = out.target().string();
  if (planes.empty() || !planes.front())
    throw OperationError("Cannot write file \"" + name + "\". There is no image to write.");
  const FloatPlane& firstPlane = *planes.front();
  for (const FloatPlane* p : planes)
    if (!p || p->width != firstPlane.width || p->height != firstPlane.height)
      throw OperationError("Cannot write file \"" + name + "\". The planes differ in size.");
  std::string header =
      floatImageHeader(out.target(), firstPlane.width, firstPlane.height, planes.size(), cards, history);
  // The values in file order, a piece at a time.
  std::vector<float> piece(std::min<size_t>(firstPlane.values.size(), size_t(1) << 20));
  out.write(header.data(), header.size());
  for (const FloatPlane* p : planes)
    for (size_t done = 0; done < p->values.size(); done += piece.size()) {
      size_t count = std::min(piece.size(), p->values.size() - done);
      std::copy_n(p->values.data() + done, count, piece.data());
      toFileOrder(piece.data(), count);
      out.write(piece.data(), count * sizeof(float));
    }
  writeDataFill(out, firstPlane.values.size() * sizeof(float) * planes.size());
}

}  // namespace vellumar
