// Files replaced in one step: a complete new file is written beside the old
// one and renamed over it, so a crash or a full disk leaves either the old
// file or the new one, never a truncated one.
#pragma once

#include <cstddef>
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
// exactly `bytes`, written as a FreshFile and flushed to disk. The new file
// takes the old one's permissions. Raises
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

// A file written afresh: created under a name no file had, beside its
// target (O_CREAT | O_EXCL | O_NOFOLLOW), and put in place by a rename once
// complete. So it is never written through a link (or into a named pipe)
// that someone planted at the target's name, and no reader ever sees it half
// written: a crash or a full disk leaves the old file, or none. Its fresh
// name is "<target>.tmp-<pid>-<n>", as the temporary files here.
class FreshFile {
 public:
  // Creates "<target>.tmp-<pid>-<n>" in the target's folder, with
  // O_CREAT | O_EXCL | O_NOFOLLOW (mode 0666 less the umask). Raises
  // OperationError ("Cannot write file \"<target>\". <reason>") when no
  // such file can be made (a folder that cannot be written, say).
  explicit FreshFile(const std::filesystem::path& target);
  // Removes the file unless it was committed.
  ~FreshFile();
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;

  // write: all `size` bytes, riding out partial writes. Raises
  // OperationError ("Cannot write file \"<target>\". <reason>"), a full disk
  // among the reasons.
  void write(const void* data, size_t size);
  // setMode: the permissions the file will have (best effort: a file system
  // that refuses keeps the creation mode). Never fails.
  void setMode(unsigned mode);
  // commit: closes the file and renames it over the target, which may be a
  // file or a link (the link itself is replaced, never what it links to).
  // With `durable` the data and then the rename are flushed to disk first.
  // Raises OperationError ("Cannot write file \"<target>\". <reason>"); the
  // fresh file is then removed and the target left as it was.
  void commit(bool durable = false);

  const std::filesystem::path& path() const { return path_; }

  // How old a fresh file must be before it counts as left behind by a
  // writer that was killed half way: no write takes nearly as long.
  static constexpr int leftoverAgeSeconds = 300;
  // removeLeftovers: removes the fresh files of `target`
  // ("<name>.tmp-<digits>-<digits>" beside it, and beside the file it links
  // to) last changed more than leftoverAgeSeconds ago; younger ones may be a
  // write in progress. Gives the number removed. Never fails: what cannot be
  // removed stays.
  static size_t removeLeftovers(const std::filesystem::path& target);

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace vellumar
