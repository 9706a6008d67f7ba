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

size_t RawFileReader::read(void* buffer, size_t size) {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd_, out + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throwFileError("Cannot read", path_, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace vellumar
