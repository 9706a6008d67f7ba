// A file found once at a path and kept by what was found: the folder it
// lies in (opened once), its name there and the file opened, so that what
// is read is what was looked at, and a later replacement replaces exactly
// that file, whatever is put at the path meanwhile. The settings file is
// found, read and replaced this way.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/file_replace.h"

namespace vellumar {

class PlacedFile {
 public:
  // What stands at the path when it is no file to use.
  enum class Refusal {
    none,
    notPlainFile,  // a named pipe, a device, a socket; a link to one; a link
                   // that is not this user's own or leads to a file not
                   // this user's own; a dangling link
    folder,        // a folder
  };

  // find: looks at `path` once. A link is followed only when the link and
  // the file it leads to both belong to the user running the program (a
  // dotfiles link); the folder and name found then are the linked file's.
  // The file is looked at before it is opened (a device is never opened),
  // and opened through what was looked at (no link followed, no waiting on
  // a named pipe). Nothing at the name is no error: the file is then
  // missing. Raises OperationError (cannotOpenFileText naming `path`) when
  // the path cannot be looked at or opened for another reason, a folder
  // that cannot be opened among them.
  static PlacedFile find(const std::filesystem::path& path);

  ~PlacedFile();
  PlacedFile(PlacedFile&& other) noexcept;
  PlacedFile(const PlacedFile&) = delete;
  PlacedFile& operator=(const PlacedFile&) = delete;
  PlacedFile& operator=(PlacedFile&&) = delete;

  // The path as given, for messages.
  const std::filesystem::path& path() const { return path_; }
  Refusal refusal() const { return refusal_; }
  // A plain file was found and is open (read-only, close-on-exec).
  bool exists() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // What was found and opened; nothing when nothing stood at the name.
  const std::optional<struct stat>& found() const { return found_; }
  // writable: this user may write the file found (access rights as the
  // system grants them), or there is none. Never fails.
  bool writable() const;

  // replaceWith: puts a file holding exactly `bytes` in place of the file
  // found (or at the name, when there was none), written afresh beside it
  // in the same folder, flushed to disk, with the old file's permissions;
  // only while the name still holds what was found (FreshFile::
  // putInPlaceOf). False, with nothing changed, when something else stands
  // there by then. Raises OperationError ("Cannot write file \"<path>\".
  // <reason>") when the file cannot be written; nothing is changed then and
  // no fresh file is left. Never replaces anything but a plain file.
  bool replaceWith(std::string_view bytes) const;

  // Where the file lies: the linked file's folder and name for a link.
  std::filesystem::path location() const;

 private:
  PlacedFile() = default;
  std::filesystem::path path_;
  std::shared_ptr<const OpenFolder> folder_;
  std::string name_;
  int fd_ = -1;
  std::optional<struct stat> found_;
  Refusal refusal_ = Refusal::none;
};

}  // namespace vellumar
