#include "core/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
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

[[noreturn]] void throwCannotRead(const std::filesystem::path& path, int errorNumber) {
  throw OperationError("Cannot read file \"" + path.string() + "\". " + std::strerror(errorNumber));
}

}  // namespace

namespace {

std::string unusableText(UnusableIniFile::Reason reason, const std::filesystem::path& path) {
  const std::string file = "The settings file \"" + path.string() + "\"";
  switch (reason) {
    case UnusableIniFile::Reason::tooLarge: return file + " is larger than 1 MB";
    case UnusableIniFile::Reason::wouldBeTooLarge: return file + " would be larger than 1 MB";
    case UnusableIniFile::Reason::changedMeanwhile: return file + " was changed by someone else while it was saved";
    default: return file + " is not a plain file";
  }
}

}  // namespace

UnusableIniFile::UnusableIniFile(Reason reason, const std::filesystem::path& path)
    : OperationError(unusableText(reason, path)), reason_(reason), path_(path) {}

// The file was found once (PlacedFile::find) and is read through the
// descriptor opened then. The read stops one byte past the largest size,
// for a file that grows while it is read.
IniFile IniFile::read(const PlacedFile& placed) {
  const std::filesystem::path& path = placed.path();
  if (placed.refusal() == PlacedFile::Refusal::folder) throwCannotOpen(path, EISDIR);
  if (placed.refusal() != PlacedFile::Refusal::none)
    throw UnusableIniFile(UnusableIniFile::Reason::notPlainFile, path);
  if (!placed.exists()) return IniFile();
  const struct stat& info = *placed.found();
  if (static_cast<unsigned long long>(info.st_size) > largestIniFileBytes)
    throw UnusableIniFile(UnusableIniFile::Reason::tooLarge, path);
  std::string contents;
  contents.reserve(static_cast<size_t>(info.st_size));
  char buffer[4096];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(placed.descriptor(), buffer, sizeof buffer, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      throwCannotRead(path, errno);
    }
    if (got == 0) break;
    at += got;
    contents.append(buffer, static_cast<size_t>(got));
    if (contents.size() > largestIniFileBytes) throw UnusableIniFile(UnusableIniFile::Reason::tooLarge, path);
  }
  return parseOwned(std::move(contents));
}

IniFile IniFile::load(const std::filesystem::path& path) { return read(PlacedFile::find(path)); }

IniFile IniFile::parse(std::string_view text) { return parseOwned(std::string(text)); }

IniFile IniFile::parseOwned(std::string owned) {
  IniFile file;
  std::string_view text = owned;
  if (text.substr(0, utf8ByteOrderMark.size()) == utf8ByteOrderMark) {
    file.byteOrderMark_ = true;
    owned.erase(0, utf8ByteOrderMark.size());
  }
  if (owned.size() >= std::numeric_limits<uint32_t>::max())
    throw OperationError("A settings text of 4 GB or more cannot be read");
  file.text_ = std::move(owned);
  text = file.text_;
  // One pass to count, so that the list of lines is allocated once.
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) {
    size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  // Room for the keys the program writes, so that writing them does not
  // move a long list.
  file.lines_.reserve(count + 32);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    Ending ending = Ending::none;
    size_t length;
    if (end == std::string_view::npos) {
      length = text.size() - start;
    } else {
      length = end - start;
      ending = Ending::lf;
      if (length > 0 && text[end - 1] == '\r') {
        --length;
        ending = Ending::crlf;
      }
    }
    // A file written on Windows gets CR LF in its new lines too.
    if (file.lines_.empty() && ending != Ending::none) file.lineBreak_ = ending;
    file.lines_.push_back(file.makeLine(static_cast<uint32_t>(start), static_cast<uint32_t>(length), ending, false));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return file;
}

std::string_view IniFile::textOf(const Line& line) const {
  const std::string& store = line.added ? added_ : text_;
  return std::string_view(store).substr(line.start, line.length);
}

IniFile::Line IniFile::makeLine(uint32_t start, uint32_t length, Ending ending, bool added) const {
  Line line;
  line.start = start;
  line.length = length;
  line.ending = ending;
  line.added = added;
  std::string_view trimmed = trimBlanks(textOf(line));
  if (!trimmed.empty() && trimmed.front() == '[') {
    if (trimmed.find(']') != std::string_view::npos) line.kind = Kind::section;
  } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
    size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos && !trimBlanks(trimmed.substr(0, equals)).empty()) line.kind = Kind::key;
  }
  return line;
}

std::string_view IniFile::nameOf(const Line& line) const {
  std::string_view trimmed = trimBlanks(textOf(line));
  if (line.kind == Kind::section) return trimBlanks(trimmed.substr(1, trimmed.find(']') - 1));
  if (line.kind == Kind::key) return trimBlanks(trimmed.substr(0, trimmed.find('=')));
  return {};
}

std::string_view IniFile::valueOf(const Line& line) const {
  std::string_view trimmed = trimBlanks(textOf(line));
  return trimBlanks(trimmed.substr(trimmed.find('=') + 1));
}

IniFile::Line IniFile::addedLine(std::string_view text, Ending ending) {
  auto start = static_cast<uint32_t>(added_.size());
  added_.append(text);
  return makeLine(start, static_cast<uint32_t>(text.size()), ending, true);
}

void IniFile::insertLine(size_t index, std::string_view text) {
  if (index == lines_.size() && !lines_.empty() && lines_.back().ending == Ending::none) {
    // After a last line without a line break: it gets one, the new last line
    // goes without, as the file did.
    lines_.back().ending = lineBreak_;
    lines_.push_back(addedLine(text, Ending::none));
    return;
  }
  Line line = addedLine(text, lineBreak_);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), line);
}

size_t IniFile::findSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::section && equalNoCase(nameOf(lines_[i]), section)) return i;
  return std::string::npos;
}

size_t IniFile::sectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::section) ++i;
  return i;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  size_t header = findSection(section);
  if (header == std::string::npos) return std::nullopt;
  size_t end = sectionEnd(header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Kind::key && equalNoCase(nameOf(lines_[i]), key)) return std::string(valueOf(lines_[i]));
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
    if (!lines_.empty() && !trimBlanks(textOf(lines_.back())).empty()) insertLine(lines_.size(), "");
    std::string headerLine = "[";
    headerLine.append(section).push_back(']');
    insertLine(lines_.size(), headerLine);
    insertLine(lines_.size(), keyLine);
    return;
  }
  size_t end = sectionEnd(header);
  size_t lastKey = header;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind != Kind::key) continue;
    if (equalNoCase(nameOf(lines_[i]), key)) {
      lines_[i] = addedLine(keyLine, lines_[i].ending);
      return;
    }
    lastKey = i;
  }
  insertLine(lastKey + 1, keyLine);
}

std::string IniFile::text() const {
  std::string out;
  out.reserve(text_.size() + added_.size() + utf8ByteOrderMark.size());
  if (byteOrderMark_) out += utf8ByteOrderMark;
  for (const Line& line : lines_) {
    out += textOf(line);
    if (line.ending == Ending::crlf) out += "\r\n";
    else if (line.ending == Ending::lf) out += '\n';
  }
  return out;
}

void IniFile::saveOver(const PlacedFile& placed) const {
  if (placed.refusal() == PlacedFile::Refusal::notPlainFile)
    throw UnusableIniFile(UnusableIniFile::Reason::notPlainFile, placed.path());
  // A file the next start could not read is not written: the old one stays.
  std::string bytes = text();
  if (bytes.size() > largestIniFileBytes) throw UnusableIniFile(UnusableIniFile::Reason::wouldBeTooLarge, placed.path());
  if (!placed.replaceWith(bytes)) throw UnusableIniFile(UnusableIniFile::Reason::changedMeanwhile, placed.path());
  FreshFile::removeLeftovers(placed.path());
}

void IniFile::save(const std::filesystem::path& path) const { saveOver(PlacedFile::find(path)); }

}  // namespace vellumar
