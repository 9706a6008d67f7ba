// A folder of one window's own inside a shared folder: made fresh (mkdtemp,
// mode 0700, a name nobody can foretell), so nobody else can put a link or
// a file in it, and held while the window uses it (a lock on the open
// folder), so that another run can tell a folder in use from one left
// behind by a run that was killed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace vellumar {

class PrivateFolder {
 public:
  // create: makes "<parent>/<prefix>XXXXXX" (six random letters or digits)
  // with mode 0700 and takes its lock. Raises OperationError ("Cannot
  // write file \"<parent>/<prefix>XXXXXX\". <reason>") when it cannot be
  // made.
  static std::shared_ptr<PrivateFolder> create(const std::filesystem::path& parent, const std::string& prefix);
  // Removes the folder and what it holds.
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // The folder's full path, and its name inside the parent.
  const std::filesystem::path& path() const { return path_; }
  std::string name() const { return path_.filename().string(); }

  // removeAbandoned: removes the folders "<prefix>XXXXXX" in `parent` that
  // belong to this user and that no running window holds (their runs were
  // killed), with what they hold. Gives the number removed. Never fails:
  // what cannot be removed stays.
  static size_t removeAbandoned(const std::filesystem::path& parent, const std::string& prefix);

 private:
  PrivateFolder(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;  // the open folder, locked
};

}  // namespace vellumar
