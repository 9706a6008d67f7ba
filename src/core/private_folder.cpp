#include "core/private_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/file_replace.h"

namespace vellumar {

namespace {

// "<prefix>" followed by the six letters or digits mkdtemp puts there.
bool isPrivateFolderName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

std::shared_ptr<PrivateFolder> PrivateFolder::create(const std::filesystem::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throwCannotWrite(pattern, errno);
  std::filesystem::path made(name.data());
  int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    ::rmdir(made.c_str());
    throwCannotWrite(made, error);
  }
  return std::shared_ptr<PrivateFolder>(new PrivateFolder(made, fd));
}

PrivateFolder::~PrivateFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  ::close(fd_);
}

size_t PrivateFolder::removeAbandoned(const std::filesystem::path& parent, const std::string& prefix) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(parent, ec);
  if (ec) return 0;
  const uid_t me = ::geteuid();
  size_t removed = 0;
  for (const auto& entry : entries) {
    if (!isPrivateFolderName(entry.path().filename().string(), prefix)) continue;
    int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // A folder still held belongs to a window at work; one that is free was
    // left behind.
    if (::fstat(fd, &info) == 0 && info.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::filesystem::remove_all(entry.path(), ec);
      if (!ec) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace vellumar
