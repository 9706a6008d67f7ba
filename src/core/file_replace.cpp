#include "core/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "core/errors.h"

namespace vellumar {

namespace {}  // namespace

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string randomHexText() {
  uint64_t value = 0;
  size_t got = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  while (got < sizeof value) {
    ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (errno != EINTR)
      break;
  }
  if (got < sizeof value)
    value ^=
        static_cast<uint64_t>(::clock()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::time(nullptr));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

namespace {

// "<name>.tmp-<digits>-<letters or digits>": the fresh names of this and of
// earlier versions ("-<counter>").
bool isFreshFileOf(const std::string& entry, const std::string& name) {
  std::string prefix = name + ".tmp-";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
  size_t i = prefix.size();
  size_t from = i;
  while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
  if (i == from || i >= entry.size() || entry[i] != '-') return false;
  from = ++i;
  while (i < entry.size() && std::isalnum(static_cast<unsigned char>(entry[i]))) ++i;
  return i > from && i == entry.size();
}

size_t removeLeftoversIn(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, ec);
  if (ec) return 0;
  const std::time_t oldest = std::time(nullptr) - FreshFile::leftoverAgeSeconds;
  const uid_t me = ::geteuid();
  size_t removed = 0;
  for (const auto& entry : entries) {
    if (!isFreshFileOf(entry.path().filename().string(), name)) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    // Only this user's own plain files: what another user left in a shared
    // folder is theirs to remove.
    if (!S_ISREG(info.st_mode) || info.st_uid != me || info.st_mtime > oldest) continue;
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

OpenFolder::OpenFolder(const std::filesystem::path& folder, const std::filesystem::path& shownFile)
    : path_(folder.empty() ? std::filesystem::path(".") : folder) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throwCannotWrite(shownFile, errno);
}

std::shared_ptr<const OpenFolder> OpenFolder::tryOpen(const std::filesystem::path& folder, int& errorNumber) {
  std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return nullptr;
  }
  return std::shared_ptr<const OpenFolder>(new OpenFolder(std::move(path), fd));
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

void OpenFolder::sync() const { (void)::fsync(fd_); }

FreshFile::FreshFile(const std::filesystem::path& target)
    : FreshFile(std::make_shared<const OpenFolder>(target.parent_path(), target),
                target.filename().string()) {}

FreshFile::FreshFile(std::shared_ptr<const OpenFolder> folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {
  target_ = folder_->path() == "." ? std::filesystem::path(name_) : folder_->path() / name_;
  const std::string base = name_ + ".tmp-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 16; ++attempt) {
    freshName_ = base + randomHexText();
    fd_ = ::openat(folder_->descriptor(), freshName_.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) throwCannotWrite(target_, errno);
  }
  if (fd_ < 0) throwCannotWrite(target_, EEXIST);
  if (::fstat(fd_, &created_) != 0) {
    int error = errno;
    removeFresh();
    throwCannotWrite(target_, error);
  }
}

FreshFile::~FreshFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_) removeFresh();
}

// Removes the fresh name only while it is still the file created there.
void FreshFile::removeFresh() noexcept {
  struct stat now {};
  if (::fstatat(folder_->descriptor(), freshName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      sameFile(now, created_))
    ::unlinkat(folder_->descriptor(), freshName_.c_str(), 0);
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

void FreshFile::finish(bool durable) {
  if (fd_ < 0) return;
  int errorNumber = 0;
  if (durable && ::fsync(fd_) != 0) errorNumber = errno;
  if (::close(fd_) != 0 && errorNumber == 0) errorNumber = errno;
  fd_ = -1;
  if (errorNumber != 0) throwCannotWrite(target_, errorNumber);
}

void FreshFile::putInPlace() {
  const int dir = folder_->descriptor();
  if (::renameat(dir, freshName_.c_str(), dir, name_.c_str()) != 0) throwCannotWrite(target_, errno);
  placed_ = true;
}

bool FreshFile::putInPlaceOf(const std::optional<struct stat>& expected) {
  const int dir = folder_->descriptor();
  if (!expected) {
    if (::renameat2(dir, freshName_.c_str(), dir, name_.c_str(), RENAME_NOREPLACE) == 0) {
      placed_ = true;
      return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throwCannotWrite(target_, errno);
    // A file system without the flag: the look and the rename are two steps.
    if (entryAt(*folder_, name_, target_)) return false;
    putInPlace();
    return true;
  }
  if (::renameat2(dir, freshName_.c_str(), dir, name_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return false;  // nothing at the name any more
    if (errno != EINVAL && errno != ENOSYS) throwCannotWrite(target_, errno);
    std::optional<struct stat> now = entryAt(*folder_, name_, target_);
    if (!now || !sameFile(*now, *expected)) return false;
    putInPlace();
    return true;
  }
  // The old entry now stands at the fresh name.
  struct stat swapped {};
  bool expectedOne =
      ::fstatat(dir, freshName_.c_str(), &swapped, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(swapped, *expected);
  if (!expectedOne) {
    // Something else was put at the name meanwhile: it goes back there.
    ::renameat2(dir, freshName_.c_str(), dir, name_.c_str(), RENAME_EXCHANGE);
    return false;
  }
  placed_ = true;
  ::unlinkat(dir, freshName_.c_str(), 0);
  return true;
}

void FreshFile::commit(bool durable) {
  finish(durable);
  putInPlace();
  if (durable) folder_->sync();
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

std::optional<struct stat> entryAt(const OpenFolder& folder, const std::string& name,
                                   const std::filesystem::path& shown) {
  struct stat info {};
  if (::fstatat(folder.descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return info;
  if (errno == ENOENT) return std::nullopt;
  throwCannotWrite(shown, errno);
}

void checkReplaceable(const OpenFolder& folder, const std::string& name, const std::filesystem::path& shown) {
  std::optional<struct stat> entry = entryAt(folder, name, shown);
  if (!entry || S_ISREG(entry->st_mode) || S_ISLNK(entry->st_mode)) return;
  if (S_ISDIR(entry->st_mode)) throwCannotWrite(shown, EISDIR);
  throw OperationError("Cannot write file \"" + shown.string() + "\". It is not a plain file");
}

void writeFileAfresh(const std::filesystem::path& path, std::string_view bytes) {
  auto folder = std::make_shared<const OpenFolder>(path.parent_path(), path);
  const std::string name = path.filename().string();
  checkReplaceable(*folder, name, path);
  std::optional<struct stat> old = entryAt(*folder, name, path);
  FreshFile file(folder, name);
  file.write(bytes.data(), bytes.size());
  // The new file keeps a replaced file's permissions; not being allowed to
  // copy them is no reason to lose the contents.
  if (old && S_ISREG(old->st_mode)) file.setMode(old->st_mode);
  file.commit(true);
  FreshFile::removeLeftovers(path);
}

}  // namespace vellumar
