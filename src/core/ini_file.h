// A settings file in INI layout, held as its lines so that writing it back
// changes only the values written: unknown sections and keys, comments, blank
// lines, line order and line endings all stay as the user left them.
//
// Each line keeps its own line break (LF or CR LF); new lines take the
// file's first one.
//
// Layout read: "[Section]" header lines, "key=value" lines, comment lines
// starting with ";" or "#", anything else kept and ignored. Section and key
// names compare without regard to letter case, as INI readers do; blanks
// around names and values are not part of them. The first of several equal
// sections or keys is the one read and written.
//
// Memory: the text once, and 12 bytes for each line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/placed_file.h"

namespace vellumar {

// The largest settings file read: a real one holds a few hundred bytes.
inline constexpr unsigned long long largestIniFileBytes = 1ull << 20;

// A settings file that is there but is no file of settings: something other
// than a plain file (a named pipe, a device, a link to one, a link that is
// not the user's own), or one larger than largestIniFileBytes. Such a file
// is neither read nor written. Also raised by a save that would make the
// file larger than that (so that it could not be read again), and by one
// that finds another file at the name than the one it read (put there
// meanwhile); the file is then left as it is.
class UnusableIniFile : public OperationError {
 public:
  enum class Reason { notPlainFile, tooLarge, wouldBeTooLarge, changedMeanwhile };
  UnusableIniFile(Reason reason, const std::filesystem::path& path);
  Reason reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  Reason reason_;
  std::filesystem::path path_;
};

class IniFile {
 public:
  // An empty file.
  IniFile() = default;

  // read: the file found at a path (PlacedFile::find: a link followed only
  // when it and its file are the user's own; a device never opened, a named
  // pipe never waited on), at most largestIniFileBytes of it; a missing file
  // reads as an empty one. Raises UnusableIniFile when the file is no plain
  // file or is larger than that; OperationError (cannotOpenFileText, or
  // "Cannot read file ...") when it exists but cannot be opened or read (a
  // folder among them).
  static IniFile read(const PlacedFile& placed);
  // load: read of the file found at `path` now.
  static IniFile load(const std::filesystem::path& path);
  // parse: the file whose contents are `text`. Raises OperationError for a
  // text of 4 GB or more (load never hands one over); never fails otherwise.
  static IniFile parse(std::string_view text);

  // value: the key's value in the section, blanks around it removed; nothing
  // when the section or the key is absent.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // readString: the value, or `fallback` when the section or key is absent.
  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;

  // writeString: sets the key's value. An existing key line is rewritten in
  // place; a new key goes after the last key of its section; a new section
  // goes at the end of the file. Line breaks inside the value become blanks,
  // so a value never starts a line of its own. Never fails.
  void writeString(std::string_view section, std::string_view key, std::string_view value);

  // text: the whole file as text, byte order mark and line breaks as read.
  std::string text() const;

  // saveOver: replaces the file found (`placed`, the one read) by this
  // text in one step with the old file's permissions, only while the name
  // still holds that file (PlacedFile::replaceWith): a crash or a full disk
  // leaves either the old or the new file, never a truncated one, and
  // nothing else put at the name is ever replaced. Afterwards the fresh
  // files of earlier saves that were killed half way go
  // (FreshFile::removeLeftovers). Raises UnusableIniFile when the file found
  // is not to be written (notPlainFile), when the text is larger than
  // largestIniFileBytes (wouldBeTooLarge: the file could not be read again)
  // and when another file stands at the name by now (changedMeanwhile);
  // OperationError ("Cannot write file \"<path>\". <reason>") when it cannot
  // be written. The old file is then unchanged.
  void saveOver(const PlacedFile& placed) const;
  // save: saveOver of the file found at `path` now.
  void save(const std::filesystem::path& path) const;

 private:
  enum class Kind : uint8_t { other, section, key };
  enum class Ending : uint8_t { none, lf, crlf };
  // One line: where its text lies (in text_, or in added_ for lines
  // written since), its line break and what it is.
  struct Line {
    uint32_t start = 0;
    uint32_t length = 0;
    Ending ending = Ending::none;
    Kind kind = Kind::other;
    bool added = false;
  };
  static_assert(sizeof(Line) <= 12);

  static IniFile parseOwned(std::string text);
  std::string_view textOf(const Line& line) const;
  std::string_view nameOf(const Line& line) const;
  std::string_view valueOf(const Line& line) const;
  Line makeLine(uint32_t start, uint32_t length, Ending ending, bool added) const;
  // A line written now: its text kept in added_.
  Line addedLine(std::string_view text, Ending ending);
  // Inserts a new line before `index`, with the file's line break.
  void insertLine(size_t index, std::string_view text);
  // Index of the first section header with this name, or npos.
  size_t findSection(std::string_view section) const;
  // Index one past the section's last line (the next header or the end).
  size_t sectionEnd(size_t header) const;

  std::string text_;   // the text as read, byte order mark excluded
  std::string added_;  // the texts of lines written since
  std::vector<Line> lines_;
  Ending lineBreak_ = Ending::lf;  // of new lines: the first line's, or LF
  bool byteOrderMark_ = false;
};

}  // namespace vellumar
