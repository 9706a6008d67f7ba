#include "fits/cfitsio_file.h"

#include <fitsio.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/plain_file.h"
#include "fits/compressed_tiles.h"

namespace vellumar {

namespace {

// cfitsio's memory files grow a FITS record at a time.
constexpr size_t fitsBlock = 2880;

std::string reason(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  return text;
}

// The quoted path comes straight after `what`, so callers pass text that leads up to it, such as
// "Cannot read part 3 of"; cfitsio's reason and the status number follow.
[[noreturn]] void raise(const std::string& what, const std::filesystem::path& path, int status) {
  throw OperationError(what + " \"" + path.string() + "\": " + reason(status) + " (cfitsio status " +
                       std::to_string(status) + ")");
}

// cfitsio sets itself up on its first open or creation, unguarded: done
// once here, before any file of the program's, so that files opened on
// several threads at once never race in it.
void setUpCfitsio() {
  static std::once_flag once;
  std::call_once(once, [] { fits_init_cfitsio(); });
}

}  // namespace

// cfitsio is handed the descriptor's own name in /proc, so it opens the
// file already opened and checked, not whatever lies at the path by then.
CfitsioFile CfitsioFile::openForReading(const std::filesystem::path& path) {
  setUpCfitsio();
  int fd = openPlainFile(path);
  std::optional<FileIdentity> identity = fileIdentityOf(fd);
  std::string opened = "/proc/self/fd/" + std::to_string(fd);
  fitsfile* file = nullptr;
  int status = 0;
  if (fits_open_diskfile(&file, opened.c_str(), READONLY, &status) != 0) {
    ::close(fd);
    raise("Cannot read the FITS file", path, status);
  }
  CfitsioFile result(file, path);
  result.fd_ = fd;
  if (identity) result.identity_ = *identity;
  return result;
}

CfitsioFile CfitsioFile::openAgain() const {
  int fd = ::dup(fd_);
  if (fd < 0) throw OperationError("Cannot read the FITS file \"" + path_.string() + "\": " + std::strerror(errno));
  std::string opened = "/proc/self/fd/" + std::to_string(fd);
  fitsfile* file = nullptr;
  int status = 0, hdu = 1;
  if (fits_open_diskfile(&file, opened.c_str(), READONLY, &status) != 0) {
    ::close(fd);
    raise("Cannot read the FITS file", path_, status);
  }
  CfitsioFile again(file, path_);
  again.fd_ = fd;
  again.identity_ = identity_;
  fits_get_hdu_num(file_, &hdu);
  again.moveTo(hdu);
  return again;
}

CfitsioFile CfitsioFile::create(const std::filesystem::path& path) {
  setUpCfitsio();
  CfitsioFile result(nullptr, path);
  int status = 0;
  if (fits_create_memfile(&result.file_, &result.memory_, &result.memorySize_, fitsBlock, std::realloc,
                          &status) != 0) {
    result.file_ = nullptr;
    raise("Cannot create file", path, status);
  }
  return result;
}

CfitsioFile::~CfitsioFile() {
  // Closing can still flush into the memory buffer, so the buffer is freed last.
  if (file_) {
    int status = 0;
    fits_close_file(file_, &status);
  }
  if (fd_ >= 0) ::close(fd_);
  std::free(memory_);
}

CfitsioFile::CfitsioFile(CfitsioFile&& other) noexcept
    : file_(other.file_),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      identity_(other.identity_),
      memory_(other.memory_),
      memorySize_(other.memorySize_) {
  // The emptied source closes and frees nothing when it is destroyed, so nothing is released
  // twice.
  other.file_ = nullptr;
  other.fd_ = -1;
  other.memory_ = nullptr;
  other.memorySize_ = 0;
}

void CfitsioFile::check(int status, const std::string& what) const {
  if (status != 0) raise(what, path_, status);
}

int CfitsioFile::hduCount() {
  int count = 0, status = 0;
  fits_get_num_hdus(file_, &count, &status);
  check(status, "Cannot count the parts of");
  return count;
}

void CfitsioFile::moveTo(int hdu) {
  int type = 0, status = 0;
  fits_movabs_hdu(file_, hdu, &type, &status);
  check(status, "Cannot read part " + std::to_string(hdu) + " of");
}

void CfitsioFile::moveToPixels(int hdu) {
  moveTo(hdu);
  if (currentIsCompressed()) checkCompressedTiles(*this);
}

bool CfitsioFile::currentIsImage() {
  int type = 0, status = 0;
  fits_get_hdu_type(file_, &type, &status);
  check(status, "Cannot read");
  // A tile-compressed image is stored as a binary table, so the HDU type alone would miss it.
  return type == IMAGE_HDU || currentIsCompressed();
}

bool CfitsioFile::currentIsCompressed() {
  int status = 0;
  return fits_is_compressed_image(file_, &status) != 0 && status == 0;
}

std::vector<std::string> CfitsioFile::imageHeaderCards() {
  int status = 0;
  // A compressed image's header is turned into the image's own header in a
  // scratch file in memory first.
  fitsfile* source = file_;
  fitsfile* scratch = nullptr;
  void* memory = nullptr;
  size_t size = 0;
  if (currentIsCompressed()) {
    // cfitsio calls do nothing when handed a failed status, so the first failure passes through
    // the steps below unchanged.
    fits_create_memfile(&scratch, &memory, &size, 2880, std::realloc, &status);
    fits_img_decompress_header(file_, scratch, &status);
    source = scratch;
  }
  char* text = nullptr;
  int count = 0;
  if (status == 0) fits_hdr2str(source, 0, nullptr, 0, &text, &count, &status);
  std::vector<std::string> cards;
  if (status == 0) {
    for (int i = 0; i < count; ++i) cards.emplace_back(text + 80 * static_cast<size_t>(i), 80);
    // hdr2str ends with the END card; keep one in any case.
    if (cards.empty() || cards.back().compare(0, 3, "END") != 0) cards.push_back("END" + std::string(77, ' '));
  }
  // The cleanup has its own status: it runs after a failure too, and leaves the one that check()
  // reports as it was.
  int ignored = 0;
  if (text) fits_free_memory(text, &ignored);
  if (scratch) {
    fits_close_file(scratch, &ignored);
    std::free(memory);
  }
  check(status, "Cannot read the header of");
  return cards;
}

void CfitsioFile::close() {
  int status = 0;
  fitsfile* file = file_;
  // Cleared before the call, so that the destructor does not close the handle again when check()
  // raises.
  file_ = nullptr;
  fits_close_file(file, &status);
  check(status, "Cannot write file");
  if (!memory_) return;
  // The memory holds the whole file, in records of 2880 bytes.
  FreshFile written(path_);
  written.write(memory_, memorySize_);
  written.commit();
}

}  // namespace vellumar
