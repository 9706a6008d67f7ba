// Raw binary reads of FITS files through the operating system, with errors
// raised as OperationError texts that name the file and the system's reason.
// Each file is closed when its object goes away, so files are closed on every
// path, errors included. (Files are written with core/file_replace.h.)
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "core/file_identity.h"

namespace vellumar {

// A file opened read-only as raw bytes.
class RawFileReader {
 public:
  // Opens the file. Raises OperationError ("Cannot open file ...") when it is
  // missing, unreadable, a folder or anything but a plain file (a pipe, a
  // device). What is opened is what is checked: the file is opened without
  // waiting (a named pipe swapped in for the file cannot hold the program)
  // and then looked at.
  explicit RawFileReader(const std::filesystem::path& path);
  ~RawFileReader();
  RawFileReader(const RawFileReader&) = delete;
  RawFileReader& operator=(const RawFileReader&) = delete;

  // Reads up to `size` bytes into `buffer`, fewer only at the end of the
  // file; 0 at the end. Raises OperationError ("Cannot read file ...") on a
  // read error.
  size_t read(void* buffer, size_t size);

  // Reads up to `size` bytes at byte `offset` of the file into `buffer`
  // without moving the position read() goes on from, so that several
  // threads may read parts of one file at once; fewer bytes only at the end
  // of the file. Raises OperationError ("Cannot read file ...") on a read
  // error.
  size_t readAt(void* buffer, size_t size, unsigned long long offset) const;

  // The byte at which the next read() starts.
  unsigned long long position() const;

  const std::filesystem::path& path() const { return path_; }
  // The file's size in bytes as the system reports it when opened.
  unsigned long long size() const { return size_; }
  // The file opened, as the system reports it when opened.
  const FileIdentity& identity() const { return identity_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  unsigned long long size_ = 0;
  FileIdentity identity_;
};

}  // namespace vellumar
