#include "core/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

namespace vellumar {

namespace {

// Creates a new, empty file beside the target under a name no file has yet.
// Returns its descriptor and sets `temporary`; raises the target's write
// error when none can be made.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

// "<name>.tmp-<digits>-<digits>".
bool isFreshFileOf(const std::string& entry, const std::string& name) {
  std::string prefix = name + ".tmp-";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
  size_t i = prefix.size();
  auto digits = [&] {
    size_t from = i;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
    return i > from;
  };
  if (!digits() || i >= entry.size() || entry[i] != '-') return false;
  ++i;
  return digits() && i == entry.size();
}

size_t removeLeftoversIn(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, ec);
  if (ec) return 0;
  const std::time_t oldest = std::time(nullptr) - FreshFile::leftoverAgeSeconds;
  size_t removed = 0;
  for (const auto& entry : entries) {
    if (!isFreshFileOf(entry.path().filename().string(), name)) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode) || info.st_mtime > oldest) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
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
  FreshFile file(target);
  file.write(bytes.data(), bytes.size());
  // The new file keeps the old one's permissions; not being allowed to copy
  // them is no reason to lose the contents.
  if (hadOld) file.setMode(old.st_mode);
  file.commit(true);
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

FreshFile::FreshFile(const std::filesystem::path& target)
    : target_(target), fd_(createTemporary(target, path_)) {}

FreshFile::~FreshFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(path_.c_str());
}

void FreshFile::write(const void* data, size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = ::write(fd_, in, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      throwCannotWrite(target_, errno);
    }
    in += put;
    size -= static_cast<size_t>(put);
  }
}

void FreshFile::setMode(unsigned mode) { (void)::fchmod(fd_, static_cast<mode_t>(mode & 07777)); }

void FreshFile::commit(bool durable) {
  int errorNumber = 0;
  if (durable && ::fsync(fd_) != 0) errorNumber = errno;
  if (::close(fd_) != 0 && errorNumber == 0) errorNumber = errno;
  fd_ = -1;
  if (errorNumber == 0 && ::rename(path_.c_str(), target_.c_str()) != 0) errorNumber = errno;
  if (errorNumber != 0) throwCannotWrite(target_, errorNumber);
  committed_ = true;
  if (durable) syncFolder(target_);
}

size_t FreshFile::removeLeftovers(const std::filesystem::path& target) {
  size_t removed = removeLeftoversIn(target.parent_path(), target.filename().string());
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    std::filesystem::path linked = std::filesystem::canonical(target, ec);
    if (!ec) removed += removeLeftoversIn(linked.parent_path(), linked.filename().string());
  }
  return removed;
}

}  // namespace vellumar
