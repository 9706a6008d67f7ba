// What tells one version of a file from another, so that a file can be
// recognised as the one the program read or wrote earlier.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vellumar {

// The file system's identity of a file (device and inode), its size in
// bytes and its last modification, in nanoseconds since 1970. A file
// rewritten in place, replaced by another (even of the same name and size)
// or touched gives another identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// fileIdentity: of the file at `path`, a link followed; nothing when there
// is none (or it cannot be looked at). Never fails.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// fileIdentityOf: of the file open as `fd`; nothing when it cannot be
// looked at. Never fails.
std::optional<FileIdentity> fileIdentityOf(int fd);

}  // namespace vellumar
