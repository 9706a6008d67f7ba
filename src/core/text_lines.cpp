#include "core/text_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/plain_file.h"

namespace vellumar {

namespace {

constexpr size_t blockBytes = 1 << 16;

[[noreturn]] void throwCannotRead(const std::filesystem::path& file, int errorNumber) {
  throw OperationError("Cannot read file \"" + file.string() + "\". " + std::strerror(errorNumber));
}

}  // namespace

TextLineFile::TextLineFile(const std::filesystem::path& file) : path_(file) {
  // A folder is left to the first read, which reports it.
  fd_ = openPlainFile(file, true);
  block_.resize(blockBytes);
}

TextLineFile::~TextLineFile() { ::close(fd_); }

// Replaces the whole block, so the caller must have used up the old one. False means end of file;
// an interrupted read is tried again.
bool TextLineFile::fill() {
  for (;;) {
    ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throwCannotRead(path_, errno);
    }
    at_ = 0;
    filled_ = static_cast<size_t>(got);
    return got > 0;
  }
}

void TextLineFile::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) throwCannotRead(path_, errno);
  at_ = filled_ = 0;
  afterCR_ = false;
}

// Starts from the beginning and ends there too, so any reading position is lost. "a\r\nb" counts
// 2, the unended last line included; an empty file counts 0.
size_t TextLineFile::countLines() {
  rewind();
  size_t count = 0;
  bool open = false;
  while (fill()) {
    for (size_t i = 0; i < filled_; ++i) {
      char c = block_[i];
      if (c == '\n' && afterCR_) {
        afterCR_ = false;
        continue;
      }
      afterCR_ = c == '\r';
      if (c == '\r' || c == '\n') {
        ++count;
        open = false;
      } else {
        open = true;
      }
    }
  }
  if (open) ++count;
  rewind();
  return count;
}

// A line may run over several blocks, and a CR LF may straddle two.
bool TextLineFile::nextLine(std::string& line) {
  line.clear();
  bool begun = false;
  for (;;) {
    if (at_ == filled_ && !fill()) return begun;
    // This may use up the block; the search then finds nothing and the loop fills again, so a
    // final CR LF adds no empty line.
    if (afterCR_ && block_[at_] == '\n') ++at_;
    afterCR_ = false;
    const char* p = block_.data() + at_;
    const char* end = block_.data() + filled_;
    const char* stop = p;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    line.append(p, stop);
    at_ = static_cast<size_t>(stop - block_.data());
    if (stop == end) {
      // Remembers text without a line end, so that the end of the file still delivers it as a
      // line.
      begun = begun || stop > p;
      continue;
    }
    afterCR_ = *stop == '\r';
    ++at_;
    return true;
  }
}

size_t TextLineFile::readAt(uint64_t offset, char* into, size_t count) const {
  size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwCannotRead(path_, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

uint64_t TextLineFile::size() const {
  struct stat facts {};
  if (::fstat(fd_, &facts) != 0) throwCannotRead(path_, errno);
  return static_cast<uint64_t>(facts.st_size);
}

void TextLineFile::linesStartingIn(uint64_t first, uint64_t end, std::string& text) const {
  text.clear();
  if (end <= first) return;
  // From the byte before `first`, which tells whether a line starts at it.
  const uint64_t from = first == 0 ? 0 : first - 1;
  text.resize(static_cast<size_t>(end - from));
  text.resize(readAt(from, text.data(), text.size()));
  auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  size_t start = static_cast<size_t>(first - from);
  if (first != 0) {
    // A line starts after an LF, and after a CR unless an LF follows it.
    while (start < text.size() && !(text[start - 1] == '\n' || (text[start - 1] == '\r' && text[start] != '\n')))
      ++start;
  }
  if (start >= text.size()) {
    text.clear();
    return;
  }
  text.erase(0, start);
  // The last line that starts in the range runs on to its line end.
  uint64_t next = from + start + text.size();
  while (!isEnd(text.back())) {
    char piece[4096];
    size_t got = readAt(next, piece, sizeof piece);
    if (got == 0) return;  // the file's last line, without a line end
    size_t stop = 0;
    while (stop < got && !isEnd(piece[stop])) ++stop;
    text.append(piece, stop < got ? stop + 1 : got);
    next += got;
  }
}

void readTextLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
  lines.clear();
  TextLineFile text(file);
  // Counted first, so that the list is allocated once at its final size.
  lines.reserve(text.countLines());
  std::string line;
  while (text.nextLine(line)) lines.emplace_back(line);
}

// A line end at the very end adds no empty line: "a\r\n\nb" gives "a", "", "b", and "a\n" just
// "a".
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

// No line end follows the last line.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace vellumar
