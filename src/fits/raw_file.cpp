#include "fits/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/plain_file.h"

namespace vellumar {

namespace {

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int errorNumber) {
  throw OperationError(std::string(what) + " file \"" + path.string() + "\". " + std::strerror(errorNumber));
}

}  // namespace

RawFileReader::RawFileReader(const std::filesystem::path& path) : path_(path) {
  // Only plain files: reading a pipe would wait for a writer, and a device
  // such as /dev/zero never ends.
  fd_ = openPlainFile(path);
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && info.st_size > 0) size_ = static_cast<unsigned long long>(info.st_size);
  if (std::optional<FileIdentity> identity = fileIdentityOf(fd_)) identity_ = *identity;
}

RawFileReader::~RawFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Reads until `size` bytes are in or the file ends: readSome(out, n, done)
// is one system read of at most n bytes at `done` bytes into the request.
template <class ReadSome>
size_t readFully(void* buffer, size_t size, const std::filesystem::path& path, ReadSome readSome) {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t got = readSome(out + done, size - done, done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throwFileError("Cannot read", path, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

size_t RawFileReader::read(void* buffer, size_t size) {
  return readFully(buffer, size, path_, [&](char* out, size_t n, size_t) { return ::read(fd_, out, n); });
}

size_t RawFileReader::readAt(void* buffer, size_t size, unsigned long long offset) const {
  return readFully(buffer, size, path_, [&](char* out, size_t n, size_t done) {
    return ::pread(fd_, out, n, static_cast<off_t>(offset + done));
  });
}

unsigned long long RawFileReader::position() const {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) throwFileError("Cannot read", path_, errno);
  return static_cast<unsigned long long>(at);
}

}  // namespace vellumar
