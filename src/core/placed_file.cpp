#include "core/placed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/errors.h"

namespace vellumar {

namespace {

// The file a link leads to, all links on the way followed; nothing for a
// dangling link.
std::optional<std::filesystem::path> linkedFile(const std::filesystem::path& link) {
  char resolved[PATH_MAX];
  if (!::realpath(link.c_str(), resolved)) return std::nullopt;
  return std::filesystem::path(resolved);
}

}  // namespace

PlacedFile::~PlacedFile() {
  if (fd_ >= 0) ::close(fd_);
}

PlacedFile::PlacedFile(PlacedFile&& other) noexcept
    : path_(std::move(other.path_)),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      fd_(other.fd_),
      found_(other.found_),
      refusal_(other.refusal_) {
  other.fd_ = -1;
}

PlacedFile PlacedFile::find(const std::filesystem::path& path) {
  PlacedFile placed;
  placed.path_ = path;
  std::filesystem::path location = path;
  const uid_t me = ::geteuid();
  struct stat atPath {};
  bool link = ::lstat(path.c_str(), &atPath) == 0 && S_ISLNK(atPath.st_mode);
  if (link) {
    std::optional<std::filesystem::path> linked = linkedFile(path);
    // Only a link of the user's own is followed (and below only to a file
    // of the user's own): a link planted in a shared folder is not.
    if (atPath.st_uid != me || !linked) {
      placed.refusal_ = Refusal::notPlainFile;
      return placed;
    }
    location = *linked;
  }
  placed.name_ = location.filename().string();
  int folderError = 0;
  placed.folder_ = OpenFolder::tryOpen(location.parent_path(), folderError);
  if (!placed.folder_) {
    // No folder to read from: a missing file. Replacing it reports why.
    if (folderError == ENOENT) return placed;
    throwCannotOpen(path, folderError);
  }
  const int dir = placed.folder_->descriptor();
  struct stat entry {};
  if (::fstatat(dir, placed.name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return placed;
    throwCannotOpen(path, errno);
  }
  placed.found_ = entry;
  if (S_ISDIR(entry.st_mode)) {
    placed.refusal_ = Refusal::folder;
    return placed;
  }
  if (!S_ISREG(entry.st_mode) || (link && entry.st_uid != me)) {
    placed.refusal_ = Refusal::notPlainFile;
    return placed;
  }
  // Opened as a path first, which opens no device and waits on no pipe,
  // then opened for reading through that very file.
  int pathFd = ::openat(dir, placed.name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pathFd < 0) throwCannotOpen(path, errno);
  struct stat opened {};
  if (::fstat(pathFd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(opened, entry)) {
    ::close(pathFd);
    placed.refusal_ = Refusal::notPlainFile;
    return placed;
  }
  std::string self = "/proc/self/fd/" + std::to_string(pathFd);
  placed.fd_ = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int openError = errno;
  ::close(pathFd);
  if (placed.fd_ < 0) throwCannotOpen(path, openError);
  placed.found_ = opened;
  return placed;
}

bool PlacedFile::writable() const {
  if (fd_ < 0) return true;
  std::string self = "/proc/self/fd/" + std::to_string(fd_);
  bool writable = ::faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) == 0;
  // A file nobody may write counts as read-only for the superuser too.
  if (writable && ::geteuid() == 0 && (found_->st_mode & 0222) == 0) writable = false;
  return writable;
}

std::filesystem::path PlacedFile::location() const {
  if (!folder_) return path_;
  return folder_->path() / name_;
}

bool PlacedFile::replaceWith(std::string_view bytes) const {
  if (refusal_ == Refusal::folder) throwCannotWrite(path_, EISDIR);
  if (refusal_ != Refusal::none) return false;
  std::shared_ptr<const OpenFolder> folder = folder_;
  // No folder was found: opening it now gives the reason.
  if (!folder) folder = std::make_shared<const OpenFolder>(location().parent_path(), path_);
  FreshFile file(folder, name_);
  file.write(bytes.data(), bytes.size());
  if (found_) file.setMode(found_->st_mode);
  file.finish(true);
  // Nothing was found when a folder had to be opened now: only nothing may
  // be replaced then.
  if (!file.putInPlaceOf(folder_ ? found_ : std::nullopt)) return false;
  folder->sync();
  return true;
}

}  // namespace vellumar
