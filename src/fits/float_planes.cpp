#include "fits/float_planes.h"

#include <fitsio.h>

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
  // Closes it now and gives cfitsio's status of the close.
  int close() {
    int status = 0;
    if (file) fits_close_file(file, &status);
    file = nullptr;
    return status;
  }
};

// The memory cfitsio writes a file into; freed on every path.
struct MemoryFile {
  void* bytes = nullptr;
  size_t size = 0;
  ~MemoryFile() { std::free(bytes); }
};

}  // namespace

FloatPlane readFloatPlane(const std::filesystem::path& path, int plane, FileIdentity* opened) {
  auto fail = [&](const std::string& reason) -> FloatPlane {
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
  return readFloatPlane(path, layout, opened);
}

FloatPlane readFloatPlane(const std::filesystem::path& path, const ImageLayout& layout, FileIdentity* opened) {
  FloatPlane out;
  out.width = layout.width;
  out.height = layout.height;
  out.values = readPlaneValues(path, layout, layout.plane, opened);
  return out;
}

void writeFloatPlanes(FreshFile& out, const std::vector<const FloatPlane*>& planes,
                      const std::vector<std::string>& cards, const std::vector<std::string>& history) {
  const std::string name = out.target().string();
  auto fail = [&](int status) {
    int errorNumber = errno;
    std::string reason = cfitsioReason(status);
    if (errorNumber != 0) reason += ": " + std::string(std::strerror(errorNumber));
    throw OperationError("Cannot write file \"" + name + "\". " + reason);
  };
  if (planes.empty() || !planes.front())
    throw OperationError("Cannot write file \"" + name + "\". There is no image to write.");
  const FloatPlane& firstPlane = *planes.front();
  for (const FloatPlane* p : planes)
    if (!p || p->width != firstPlane.width || p->height != firstPlane.height)
      throw OperationError("Cannot write file \"" + name + "\". The planes differ in size.");

  // The memory is sized for the whole file at once (a header far larger
  // than the cards need, the data in full records), so that cfitsio need
  // not grow it piece by piece.
  const size_t dataBytes = firstPlane.values.size() * sizeof(float) * planes.size();
  const size_t headerCards = 64 + cards.size() + 4 * history.size();
  size_t size = (headerCards * 80 + dataBytes) / 2880 * 2880 + 2 * 2880;
  MemoryFile memory;
  memory.bytes = std::malloc(size);
  if (!memory.bytes) throw OperationError("Cannot write file \"" + name + "\". Not enough memory");
  memory.size = size;

  // errno is cleared before each call, so that a reason the system gives
  // belongs to the call that failed.
  OpenFits fits;
  int status = 0;
  errno = 0;
  if (fits_create_memfile(&fits.file, &memory.bytes, &memory.size, 1 << 20, std::realloc, &status)) fail(status);
  long axes[3] = {firstPlane.width, firstPlane.height, static_cast<long>(planes.size())};
  errno = 0;
  if (fits_create_img(fits.file, FLOAT_IMG, planes.size() > 1 ? 3 : 2, axes, &status)) fail(status);
  for (const std::string& card : cards) {
    errno = 0;
    if (fits_write_record(fits.file, card.c_str(), &status)) fail(status);
  }
  for (const std::string& line : history) {
    errno = 0;
    if (fits_write_history(fits.file, line.c_str(), &status)) fail(status);
  }
  for (size_t k = 0; k < planes.size(); ++k) {
    long first[3] = {1, 1, static_cast<long>(k + 1)};
    const std::vector<float>& values = planes[k]->values;
    errno = 0;
    if (fits_write_pix(fits.file, TFLOAT, first, static_cast<LONGLONG>(values.size()),
                       const_cast<float*>(values.data()), &status))
      fail(status);
  }
  // The file ends with its one data unit, filled to a whole record.
  LONGLONG headerStart = 0, dataStart = 0, dataEnd = 0;
  errno = 0;
  if (fits_get_hduaddrll(fits.file, &headerStart, &dataStart, &dataEnd, &status)) fail(status);
  errno = 0;
  status = fits.close();
  if (status) fail(status);
  if (dataEnd <= 0 || static_cast<size_t>(dataEnd) > memory.size)
    throw OperationError("Cannot write file \"" + name + "\". The file made in memory is incomplete.");
  out.write(memory.bytes, static_cast<size_t>(dataEnd));
}

}  // namespace vellumar
