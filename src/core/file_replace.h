// Files replaced in one step: a complete new file is written beside the old
// one and renamed over it, so a crash or a full disk leaves either the old
// file or the new one, never a truncated one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellumar {

// The text of a file that could not be written, with the system's reason:
// Cannot write file "/x/y.csv". No space left on device
std::string cannotWriteFileText(const std::filesystem::path& path, int errorNumber);

// Raises OperationError with cannotWriteFileText.
[[noreturn]] void throwCannotWrite(const std::filesystem::path& path, int errorNumber);

// Replaces the file at `path` (a link: the file it links to) by one holding
// exactly `bytes`. The new file takes the old one's permissions. Raises
// OperationError ("Cannot write file ...", naming `path` or the file linked
// to) when the folder cannot be written, the disk fills or the rename fails;
// the old file is then unchanged and no temporary file is left.
void replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// A temporary file for `target`, in the same folder: created empty here
// (so that its name is taken), filled by the caller, then either committed
// over the target or removed. The destructor removes a file not committed.
class TemporaryFile {
 public:
  // Raises OperationError ("Cannot write file ..." naming `target`) when no
  // file can be created in the target's folder.
  explicit TemporaryFile(const std::filesystem::path& target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }

  // Flushes the temporary file to disk and renames it over the target.
  // Raises OperationError ("Cannot write file ..." naming the target) on
  // failure; the temporary file is then removed.
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool committed_ = false;
};

}  // namespace vellumar
