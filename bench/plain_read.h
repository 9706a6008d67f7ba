// The yardstick of the benchmarks: a plain read of the same files, the way
// `cat FILE > /dev/null` reads them (whole 1 MiB pieces into one buffer that
// is reused, so that it pays for no fresh memory), from the page cache once
// a first read has filled it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace vellumar::bench {

// Reads every file to its end; the bytes read.
inline size_t plainRead(const std::vector<std::filesystem::path>& files) {
  static std::vector<char> buffer(size_t{1} << 20);
  size_t total = 0;
  for (const std::filesystem::path& file : files) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (;;) {
      ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got <= 0) break;
      total += static_cast<size_t>(got);
    }
    ::close(fd);
  }
  return total;
}

}  // namespace vellumar::bench
