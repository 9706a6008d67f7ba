/*
 * Opens first and then judges the descriptor by fstat, so the type checked is that of the very
 * file returned; a refusal closes the descriptor before throwing.
 */
#include "core/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.h"

namespace vellumar {

int openPlainFile(const std::filesystem::path& path, bool folderAllowed) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throwCannotOpen(path, errno);
  struct stat info {};
  // Saved at once, since close may change errno before the message is made.
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error == 0 && S_ISDIR(info.st_mode) && !folderAllowed) error = EISDIR;
  if (error != 0) {
    ::close(fd);
    throwCannotOpen(path, error);
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw OperationError("Cannot open file \"" + path.string() + "\". It is not a plain file");
  }
  return fd;
}

}  // namespace vellumar
