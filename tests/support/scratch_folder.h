// A fresh folder of its own for each test: a program folder (settings file,
// "vizier.tsv", temporary copies) or a place for fixture files. Removed when
// the test ends, so tests run in parallel and never touch a user's files.
#pragma once

#include <filesystem>
#include <string>

namespace vellumar::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes text or bytes to a file, replacing it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file as bytes.
std::string readFile(const std::filesystem::path& path);

}  // namespace vellumar::testing
