/*
 * Reads text files line by line through one reused block, and splits or joins text held in memory.
 * CR, LF and CR LF each end a line. TextLineFile keeps its place in at_ and filled_, and afterCR_
 * carries a CR over to the next character, even across blocks.
 */
#include "core/text_lines.h"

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
