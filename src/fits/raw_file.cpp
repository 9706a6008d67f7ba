#include "fits/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace vellumar {

namespace {

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int errorNumber) {
  throw OperationError(std::string(what) + " file \"" + path.string() + "\". " + std::strerror(errorNumber));
}

}  // namespace

RawFileReader::RawFileReader(const std::filesystem::path& path) : path_(path) {
  // Only plain files: opening a pipe would wait for a writer, and a device
  // such as /dev/zero never ends.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) throwCannotOpen(path, EISDIR);
    throw OperationError("Cannot open file \"" + path.string() + "\". It is not a plain file");
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throwCannotOpen(path, errno);
  if (::fstat(fd_, &info) != 0) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    throwCannotOpen(path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw OperationError("Cannot open file \"" + path.string() + "\". It is not a plain file");
  }
  if (info.st_size > 0) size_ = static_cast<unsigned long long>(info.st_size);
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

RawFileWriter::RawFileWriter(const std::filesystem::path& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throwFileError("Cannot create", path, errno);
}

RawFileWriter::~RawFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void RawFileWriter::write(const void* data, size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = ::write(fd_, in, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      throwFileError("Cannot write", path_, errno);
    }
    in += put;
    size -= static_cast<size_t>(put);
  }
}

void RawFileWriter::close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) throwFileError("Cannot write", path_, errno);
}

}  // namespace vellumar
