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
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

class IniFile {
 public:
  // An empty file.
  IniFile() = default;

  // load: the file at `path`; a file that does not exist reads as an empty
  // one. Raises OperationError (cannotOpenFileText) when the file exists but
  // cannot be opened or read.
  static IniFile load(const std::filesystem::path& path);
  // parse: the file whose contents are `text`. Never fails.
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

  // save: writes the file to `path` (through a link, to the file linked to),
  // replacing the old file in one step with the old file's permissions: a
  // crash or a full disk leaves either the old or the new file, never a
  // truncated one. Raises OperationError ("Cannot write file \"<path>\".
  // <reason>") on failure; the old file is then unchanged.
  void save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::string text;     // as in the file, without its line break
    std::string ending;   // its own line break: "\n", "\r\n", or none for a last line without
    enum class Kind { other, section, key } kind = Kind::other;
    std::string name;     // section or key name, trimmed
    std::string value;    // key lines: the value, trimmed
  };
  static Line classify(std::string text, std::string ending);
  // Inserts a new line before `index`, with the file's line break.
  void insertLine(size_t index, const std::string& text);
  // Index of the first section header with this name, or npos.
  size_t findSection(std::string_view section) const;
  // Index one past the section's last line (the next header or the end).
  size_t sectionEnd(size_t header) const;

  std::vector<Line> lines_;
  std::string lineBreak_ = "\n";  // of new lines: the first line's, or LF
  bool byteOrderMark_ = false;
};

}  // namespace vellumar
