#include "core/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/number_text.h"

namespace vellumar {

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return IniFile();
    throwCannotOpen(path, errno);
  }
  std::string contents;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int errorNumber = errno;
      ::close(fd);
      throwCannotOpen(path, errorNumber);
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return parse(contents);
}

IniFile IniFile::parse(std::string_view text) {
  IniFile file;
  if (text.substr(0, utf8ByteOrderMark.size()) == utf8ByteOrderMark) {
    file.byteOrderMark_ = true;
    text.remove_prefix(utf8ByteOrderMark.size());
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string ending;
    std::string_view line;
    if (end == std::string_view::npos) {
      line = text.substr(start);
      start = text.size();
    } else {
      line = text.substr(start, end - start);
      ending = "\n";
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
        ending = "\r\n";
      }
      start = end + 1;
    }
    // A file written on Windows gets CR LF in its new lines too.
    if (file.lines_.empty() && !ending.empty()) file.lineBreak_ = ending;
    file.lines_.push_back(classify(std::string(line), std::move(ending)));
  }
  return file;
}

void IniFile::insertLine(size_t index, const std::string& text) {
  if (index == lines_.size() && !lines_.empty() && lines_.back().ending.empty()) {
    // After a last line without a line break: it gets one, the new last line
    // goes without, as the file did.
    lines_.back().ending = lineBreak_;
    lines_.push_back(classify(text, ""));
    return;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), classify(text, lineBreak_));
}

IniFile::Line IniFile::classify(std::string text, std::string ending) {
  Line line;
  line.ending = std::move(ending);
  std::string_view trimmed = trimBlanks(text);
  if (!trimmed.empty() && trimmed.front() == '[') {
    size_t close = trimmed.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::section;
      line.name = std::string(trimBlanks(trimmed.substr(1, close - 1)));
    }
  } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
    size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos) {
      std::string_view name = trimBlanks(trimmed.substr(0, equals));
      if (!name.empty()) {
        line.kind = Line::Kind::key;
        line.name = std::string(name);
        line.value = std::string(trimBlanks(trimmed.substr(equals + 1)));
      }
    }
  }
  line.text = std::move(text);
  return line;
}

size_t IniFile::findSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Kind::section && equalNoCase(lines_[i].name, section)) return i;
  return std::string::npos;
}

size_t IniFile::sectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Line::Kind::section) ++i;
  return i;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  size_t header = findSection(section);
  if (header == std::string::npos) return std::nullopt;
  size_t end = sectionEnd(header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Line::Kind::key && equalNoCase(lines_[i].name, key)) return lines_[i].value;
  return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  std::optional<std::string> found = value(section, key);
  return found ? *found : std::string(fallback);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  std::string oneLine(value);
  for (char& c : oneLine)
    if (c == '\n' || c == '\r') c = ' ';
  std::string keyLine = std::string(key) + "=" + oneLine;

  size_t header = findSection(section);
  if (header == std::string::npos) {
    if (!lines_.empty() && !trimBlanks(lines_.back().text).empty()) insertLine(lines_.size(), "");
    insertLine(lines_.size(), "[" + std::string(section) + "]");
    insertLine(lines_.size(), keyLine);
    return;
  }
  size_t end = sectionEnd(header);
  size_t lastKey = header;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind != Line::Kind::key) continue;
    if (equalNoCase(lines_[i].name, key)) {
      lines_[i] = classify(keyLine, lines_[i].ending);
      return;
    }
    lastKey = i;
  }
  insertLine(lastKey + 1, keyLine);
}

std::string IniFile::text() const {
  std::string out;
  if (byteOrderMark_) out += utf8ByteOrderMark;
  for (const Line& line : lines_) out += line.text + line.ending;
  return out;
}

// The text replaces the file in one step (replaceFileContents): a complete
// temporary file in the same folder, flushed to disk, renamed over the old
// one, the folder flushed so that the rename itself lasts.
void IniFile::save(const std::filesystem::path& path) const { replaceFileContents(path, text()); }

}  // namespace vellumar
