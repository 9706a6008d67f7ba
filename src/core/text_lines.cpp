#include "core/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace vellumar {

namespace {

[[noreturn]] void throwCannotRead(const std::filesystem::path& file) {
  throw OperationError("Cannot read file \"" + file.string() + "\". " + std::strerror(errno));
}

}  // namespace

void readTextLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
  lines.clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwCannotOpen(file, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  std::vector<char> buffer(1 << 16);
  auto readBlock = [&]() -> size_t {
    for (;;) {
      ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throwCannotRead(file);
    }
  };

  // A first pass counts the lines, so that the list is allocated once at
  // its final size: a large catalogue answer then needs little more memory
  // than its lines.
  size_t count = 0;
  bool open = false;
  bool crBefore = false;
  while (size_t got = readBlock()) {
    for (size_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == '\n' && crBefore) {
        crBefore = false;
        continue;
      }
      crBefore = c == '\r';
      if (c == '\r' || c == '\n') {
        ++count;
        open = false;
      } else {
        open = true;
      }
    }
  }
  if (open) ++count;
  lines.reserve(count);
  if (::lseek(fd, 0, SEEK_SET) != 0) throwCannotRead(file);

  // The second pass copies the lines; a CR LF may straddle two blocks.
  std::string pending;    // the start of a line that continues in the next block
  bool haveLine = false;  // pending holds a line that has begun
  bool afterCR = false;   // the last byte was a CR: an LF now ends nothing
  while (size_t got = readBlock()) {
    const char* p = buffer.data();
    const char* end = p + got;
    while (p < end) {
      if (afterCR && *p == '\n') {
        afterCR = false;
        ++p;
        continue;
      }
      afterCR = false;
      const char* stop = p;
      while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
      if (stop == end) {
        pending.append(p, stop);
        haveLine = true;
        break;
      }
      if (pending.empty()) {
        lines.emplace_back(p, stop);
      } else {
        pending.append(p, stop);
        lines.push_back(std::move(pending));
        pending = std::string();
      }
      haveLine = false;
      afterCR = *stop == '\r';
      p = stop + 1;
    }
  }
  if (haveLine) lines.push_back(std::move(pending));
}

std::vector<std::string> splitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
    if (text[stop] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace vellumar
