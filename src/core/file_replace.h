// Files replaced in one step: a complete new file is written beside the old
// one and renamed over it, so a crash or a full disk leaves either the old
// file or the new one, never a truncated one.
//
// The new file is created once, exclusively and without following a link
// (O_CREAT | O_EXCL | O_NOFOLLOW), under a name nobody can foretell, in the
// target's folder opened once; it is written only through the descriptor
// so created and renamed relative to that folder. So nobody who may write
// in the folder can have it written through a link, into a file of theirs
// or into another folder, however quickly they act.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The text of a file that could not be written, with the system's reason:
// Cannot write file "/x/y.csv". No space left on device
std::string cannotWriteFileText(const std::filesystem::path& path, int errorNumber);

// Raises OperationError with cannotWriteFileText.
[[noreturn]] void throwCannotWrite(const std::filesystem::path& path, int errorNumber);

// randomHexText: 16 hex digits from the system's random source, for names
// and identifiers nobody can foretell. Never fails.
std::string randomHexText();

// A folder opened once (O_DIRECTORY): files are created, looked at and
// renamed relative to it, so a folder renamed or swapped for a link
// meanwhile changes nothing.
class OpenFolder {
 public:
  // Raises OperationError (cannotWriteFileText naming `shownFile`) when the
  // folder cannot be opened.
  OpenFolder(const std::filesystem::path& folder, const std::filesystem::path& shownFile);
  // tryOpen: the folder opened, or nothing with the system's reason in
  // `errorNumber`. Never fails otherwise.
  static std::shared_ptr<const OpenFolder> tryOpen(const std::filesystem::path& folder, int& errorNumber);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  int descriptor() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Flushes the folder's entries (renames) to disk. Never fails.
  void sync() const;

 private:
  OpenFolder(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

// A file written afresh beside its target and renamed over it once
// complete. Its fresh name is "<target>.tmp-<pid>-<16 random hex digits>".
class FreshFile {
 public:
  // Creates the fresh file in the target's folder (mode 0666 less the
  // umask). Raises OperationError ("Cannot write file \"<target>\".
  // <reason>") when none can be made (a folder that cannot be written).
  explicit FreshFile(const std::filesystem::path& target);
  // The same in a folder already open; `name` is the target's name in it.
  FreshFile(std::shared_ptr<const OpenFolder> folder, std::string name);
  // Removes the fresh file unless it was put in place.
  ~FreshFile();
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;

  // write: all `size` bytes, riding out partial writes. Raises
  // OperationError ("Cannot write file \"<target>\". <reason>"), a full disk
  // and a file-size limit ("File too large") among the reasons.
  void write(const void* data, size_t size);
  // setMode: the permissions the file will have (best effort: a file system
  // that refuses keeps the creation mode). Never fails.
  void setMode(unsigned mode);
  // finish: closes the file, with `durable` its data flushed to disk first.
  // Raises as write does.
  void finish(bool durable);
  // putInPlace: renames the finished file over the target's name, which
  // may be a file or a link (the link itself is replaced, never what it
  // links to). Raises OperationError naming the target (a folder at the
  // name: "Is a directory"); the target is then as it was.
  void putInPlace();
  // putInPlaceOf: renames the finished file over the target only while the
  // target is still the file `expected` (its device and inode), or, with
  // none expected, only while there is nothing at the name: the two are
  // swapped in one step and what was swapped out is checked, and swapped
  // back when it was something else (a link or a device put there
  // meanwhile). False, with the name as it was, when it was not the file
  // expected; raises OperationError when the rename fails.
  bool putInPlaceOf(const std::optional<struct stat>& expected);
  // commit: finish and putInPlace; with `durable` the folder is flushed
  // too, so that the rename lasts.
  void commit(bool durable = false);

  const std::filesystem::path& target() const { return target_; }
  const std::string& freshName() const { return freshName_; }
  const OpenFolder& folder() const { return *folder_; }

  // How old a fresh file must be before it counts as left behind by a
  // writer that was killed half way: no write takes nearly as long.
  static constexpr int leftoverAgeSeconds = 300;
  // removeLeftovers: removes the fresh files of `target` (its name followed
  // by ".tmp-<digits>-<letters or digits>", beside it, and beside the file
  // it links to) last changed more than leftoverAgeSeconds ago; younger
  // ones may be a write in progress. Gives the number removed. Never fails:
  // what cannot be removed stays.
  static size_t removeLeftovers(const std::filesystem::path& target);

 private:
  void removeFresh() noexcept;
  std::shared_ptr<const OpenFolder> folder_;
  std::string name_;
  std::filesystem::path target_;
  std::string freshName_;
  int fd_ = -1;
  struct stat created_ {};
  bool placed_ = false;
};

// sameFile: a and b describe the same file (device and inode). Never fails.
bool sameFile(const struct stat& a, const struct stat& b);

// What stands at a name in an open folder, not following a link: nothing
// (no such entry) or its lstat. Raises OperationError (naming `shown`) when
// it cannot be looked at for another reason.
std::optional<struct stat> entryAt(const OpenFolder& folder, const std::string& name,
                                   const std::filesystem::path& shown);

// checkReplaceable: raises OperationError ("Cannot write file \"<path>\".
// Is a directory", "... It is not a plain file") unless what stands at the
// name may be replaced by a file: nothing, a plain file or a link (which is
// replaced itself).
void checkReplaceable(const OpenFolder& folder, const std::string& name, const std::filesystem::path& shown);

// writeFileAfresh: puts a file holding exactly `bytes` at `path`, written
// as a FreshFile, flushed to disk and renamed over the name itself: a link
// at the name is replaced, never written through; a folder, a named pipe
// or a device at the name is refused (checkReplaceable). The new file
// keeps a replaced plain file's permissions. Afterwards the fresh files of
// earlier writes of `path` that were killed half way go
// (FreshFile::removeLeftovers). Raises OperationError
// ("Cannot write file ..." naming `path`); the old file is then unchanged
// and no fresh file is left.
void writeFileAfresh(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vellumar
