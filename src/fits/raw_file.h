// Raw binary reads and writes of FITS files through the operating system,
// with errors raised as OperationError texts that name the file and the
// system's reason. Each file is closed when its object goes away, so files
// are closed on every path, errors included.
#pragma once

#include <cstddef>
#include <filesystem>

namespace vellumar {

// A file opened read-only as raw bytes.
class RawFileReader {
 public:
  // Opens the file. Raises OperationError ("Cannot open file ...") when it is
  // missing, unreadable, a folder or anything but a plain file (a pipe, a
  // device).
  explicit RawFileReader(const std::filesystem::path& path);
  ~RawFileReader();
  RawFileReader(const RawFileReader&) = delete;
  RawFileReader& operator=(const RawFileReader&) = delete;

  // Reads up to `size` bytes into `buffer`, fewer only at the end of the
  // file; 0 at the end. Raises OperationError ("Cannot read file ...") on a
  // read error.
  size_t read(void* buffer, size_t size);

  const std::filesystem::path& path() const { return path_; }
  // The file's size in bytes as the system reports it when opened.
  unsigned long long size() const { return size_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  unsigned long long size_ = 0;
};

// A file created for writing, replacing any file of that name.
class RawFileWriter {
 public:
  // Raises OperationError ("Cannot create file ...") when it cannot be made.
  explicit RawFileWriter(const std::filesystem::path& path);
  ~RawFileWriter();
  RawFileWriter(const RawFileWriter&) = delete;
  RawFileWriter& operator=(const RawFileWriter&) = delete;

  // Writes all bytes; raises OperationError ("Cannot write file ...") on a
  // write error such as a full disk.
  void write(const void* data, size_t size);
  // Closes the file, raising OperationError when the last write fails there.
  void close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace vellumar
