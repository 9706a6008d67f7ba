#include "core/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

namespace vellumar {

namespace {

// Writes all bytes, riding out interrupted and partial writes.
bool writeAll(int fd, std::string_view bytes, int& errorNumber) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// Creates a new, empty file beside the target under a name no file has yet.
// Returns its descriptor and sets `temporary`; raises the target's write
// error when none can be made.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throwCannotWrite(target, errno);
  }
  throwCannotWrite(target, EEXIST);
}

// Makes a rename in the folder durable.
void syncFolder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

std::string cannotWriteFileText(const std::filesystem::path& path, int errorNumber) {
  return "Cannot write file \"" + path.string() + "\". " + std::strerror(errorNumber);
}

void throwCannotWrite(const std::filesystem::path& path, int errorNumber) {
  throw OperationError(cannotWriteFileText(path, errorNumber));
}

void replaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  // A file that is a link to another file: replace the file linked to, and
  // keep the link.
  std::filesystem::path target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (!ec) target = resolved;
  }

  struct stat old {};
  bool hadOld = ::stat(target.c_str(), &old) == 0;

  std::filesystem::path temporary;
  int fd = createTemporary(target, temporary);
  int errorNumber = 0;
  bool ok = writeAll(fd, bytes, errorNumber);
  // The new file keeps the old one's permissions; not being allowed to copy
  // them is no reason to lose the contents.
  if (ok && hadOld) (void)::fchmod(fd, old.st_mode & 07777);
  if (ok && ::fsync(fd) != 0) {
    errorNumber = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    errorNumber = errno;
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    errorNumber = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    throwCannotWrite(target, errorNumber);
  }
  syncFolder(target);
}

TemporaryFile::TemporaryFile(const std::filesystem::path& target) : target_(target) {
  ::close(createTemporary(target, path_));
}

TemporaryFile::~TemporaryFile() {
  if (!committed_) ::unlink(path_.c_str());
}

void TemporaryFile::commit() {
  int errorNumber = 0;
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
  } else {
    if (::fsync(fd) != 0) errorNumber = errno;
    ::close(fd);
  }
  if (errorNumber == 0 && ::rename(path_.c_str(), target_.c_str()) != 0) errorNumber = errno;
  if (errorNumber != 0) throwCannotWrite(target_, errorNumber);
  committed_ = true;
  syncFolder(target_);
}

}  // namespace vellumar
