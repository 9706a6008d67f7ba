// Text as lines: the one reading of line ends that the catalogue answer,
// SExtractor's catalogues, the viewers and the notices share.
//
// A line ends at CR LF, LF or CR; a line end at the very end opens no further
// line. Every other byte (TAB and NUL among them) is kept as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// A text file read one line at a time: only the line at hand and one block
// of the file are in memory, however many lines the file has.
class TextLineFile {
 public:
  // Opens `file` read-only without waiting, so that a named pipe nobody
  // writes to cannot hold the program. Raises OperationError with
  // cannotOpenFileText (core/errors.h) when it cannot be opened, and
  // "Cannot open file \"<path>\". It is not a plain file" for a pipe, a
  // device or a socket (also behind a link).
  explicit TextLineFile(const std::filesystem::path& file);
  ~TextLineFile();
  TextLineFile(const TextLineFile&) = delete;
  TextLineFile& operator=(const TextLineFile&) = delete;

  // countLines: the number of lines of the whole file; the next nextLine
  // then gives the first line again. Raises "Cannot read file \"<path>\".
  // <reason>" when a read fails (a folder among them).
  size_t countLines();
  // nextLine: the next line, without its line end, into `line`; false at
  // the end of the file (`line` then empty). Raises as countLines.
  bool nextLine(std::string& line);

  // size: the file's size in bytes now. Raises as countLines.
  uint64_t size() const;
  // linesStartingIn: the lines that start at byte offsets first .. end - 1
  // (a line starts at offset 0 and after each line end), whole and each
  // with its line end, a CR LF's LF left out when it lies at or after
  // `end` (the file's last line may have none), into `text` (replaced);
  // empty when no line starts there. Reads the file at those offsets and
  // touches nothing of the line by line reading, so that threads may read
  // the ranges of one file at once. Raises as countLines.
  void linesStartingIn(uint64_t first, uint64_t end, std::string& text) const;

 private:
  // Refills the block; false at the end of the file.
  bool fill();
  void rewind();
  // Up to `count` bytes at `offset` into `into`; fewer at the end of the
  // file.
  size_t readAt(uint64_t offset, char* into, size_t count) const;

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<char> block_;
  size_t at_ = 0;      // next unread byte of the block
  size_t filled_ = 0;  // bytes in the block
  bool afterCR_ = false;  // the last line ended at a CR: an LF now ends nothing
};

// readTextLines: reads `file` and replaces `lines` with its lines.
// Fails: as TextLineFile; `lines` is then not a complete result.
void readTextLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// splitTextLines: the lines of `text`. Never fails.
std::vector<std::string> splitTextLines(std::string_view text);

// joinLines: `lines` joined by LF, without one after the last line ("" for
// no lines). Never fails.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace vellumar
