#include "catalogue/tap_error.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <utility>

#include "core/plain_file.h"

namespace vellumar {

namespace {

constexpr size_t readAtMost = 64 * 1024;

// The position just past "<NAME" or "<PREFIX:NAME" (a namespace prefix) at
// or after `from`, followed by a blank, "/" or ">"; npos when there is none.
size_t findOpeningTag(std::string_view text, std::string_view name, size_t from) {
  for (size_t at = text.find(name, from); at != std::string_view::npos; at = text.find(name, at + 1)) {
    size_t start = at;
    while (start > 0 && text[start - 1] != '<' && text[start - 1] != '>' &&
           (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == ':' ||
            text[start - 1] == '_' || text[start - 1] == '-'))
      --start;
    const bool tagStart = start > 0 && text[start - 1] == '<' && (start == at || text[at - 1] == ':');
    const size_t end = at + name.size();
    const bool nameEnds = end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\r' ||
                                                text[end] == '\n' || text[end] == '/' || text[end] == '>');
    if (tagStart && nameEnds) return end;
  }
  return std::string_view::npos;
}

// The attributes of a tag from `at` to its closing ">" (quotes respected):
// the value of `wanted`, and where the tag ends. `selfClosing` when it ends
// in "/>".
struct Tag {
  std::optional<std::string> name, value;
  size_t end = std::string_view::npos;  // past the ">"
  bool selfClosing = false;
};

Tag readTag(std::string_view text, size_t at) {
  Tag tag;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '>') {
      tag.selfClosing = at > 0 && text[at - 1] == '/';
      tag.end = at + 1;
      return tag;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      const size_t nameStart = at;
      while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_' ||
                                  text[at] == ':' || text[at] == '-'))
        ++at;
      const std::string_view attribute = text.substr(nameStart, at - nameStart);
      while (at < text.size() &&
             (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
      if (at >= text.size() || text[at] != '=') continue;
      ++at;
      while (at < text.size() &&
             (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
      if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) continue;
      const char quote = text[at++];
      const size_t close = text.find(quote, at);
      if (close == std::string_view::npos) return tag;
      std::string value(text.substr(at, close - at));
      if (attribute == "name") tag.name = value;
      if (attribute == "value") tag.value = value;
      at = close + 1;
      continue;
    }
    ++at;
  }
  return tag;
}

// A character reference's code point as UTF-8.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The text of an element's content: CDATA sections taken as they are,
// entities and character references decoded elsewhere, other markup dropped.
std::string decodeContent(std::string_view content) {
  std::string out;
  size_t at = 0;
  while (at < content.size()) {
    if (content.compare(at, 9, "<![CDATA[") == 0) {
      const size_t end = content.find("]]>", at + 9);
      const size_t stop = end == std::string_view::npos ? content.size() : end;
      out.append(content.substr(at + 9, stop - at - 9));
      at = end == std::string_view::npos ? content.size() : end + 3;
    } else if (content[at] == '<') {
      const size_t end = content.find('>', at);
      at = end == std::string_view::npos ? content.size() : end + 1;
      out += ' ';
    } else if (content[at] == '&') {
      const size_t end = content.find(';', at);
      const std::string_view entity =
          end == std::string_view::npos ? std::string_view() : content.substr(at + 1, end - at - 1);
      static constexpr std::pair<std::string_view, char> named[] = {
          {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
      bool decoded = false;
      for (const auto& [word, character] : named)
        if (entity == word) out += character, decoded = true;
      if (!decoded && entity.size() > 1 && entity.size() < 10 && entity[0] == '#') {
        const bool hexadecimal = entity[1] == 'x' || entity[1] == 'X';
        uint32_t code = 0;
        bool valid = entity.size() > (hexadecimal ? 2u : 1u);
        for (char c : entity.substr(hexadecimal ? 2 : 1)) {
          const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                            : hexadecimal && std::isxdigit(static_cast<unsigned char>(c))
                                ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                : -1;
          if (digit < 0) valid = false;
          code = code * (hexadecimal ? 16 : 10) + static_cast<uint32_t>(digit < 0 ? 0 : digit);
        }
        if (valid && code > 0 && code <= 0x10FFFF) appendUtf8(out, code), decoded = true;
      }
      if (decoded) {
        at = end + 1;
      } else {
        out += '&';
        ++at;
      }
    } else {
      out += content[at++];
    }
  }
  return out;
}

// White space and control characters made single blanks, trimmed, cut.
std::string tidyMessage(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > longestTapMessage) {
    size_t cut = longestTapMessage;
    // Never in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out = out.substr(0, cut) + "...";
  }
  return out.empty() ? "(no message)" : out;
}

}  // namespace

std::optional<std::string> tapErrorMessage(std::string_view document) {
  if (findOpeningTag(document, "VOTABLE", 0) == std::string_view::npos) return std::nullopt;
  for (size_t at = findOpeningTag(document, "INFO", 0); at != std::string_view::npos;
       at = findOpeningTag(document, "INFO", at)) {
    const Tag tag = readTag(document, at);
    if (tag.end == std::string_view::npos) return std::nullopt;
    at = tag.end;
    if (tag.name != "QUERY_STATUS") continue;
    if (tag.value != "ERROR") return std::nullopt;
    if (tag.selfClosing) return tidyMessage("");
    // The content ends at the closing tag of the INFO element, past any
    // CDATA section (which may hold "</").
    size_t search = tag.end;
    size_t close = std::string_view::npos;
    for (;;) {
      const size_t cdata = document.find("<![CDATA[", search);
      close = document.find("</", search);
      if (close == std::string_view::npos || cdata == std::string_view::npos || cdata > close) break;
      const size_t cdataEnd = document.find("]]>", cdata);
      if (cdataEnd == std::string_view::npos) {
        close = std::string_view::npos;
        break;
      }
      search = cdataEnd + 3;
    }
    const size_t stop = close == std::string_view::npos ? document.size() : close;
    return tidyMessage(decodeContent(document.substr(tag.end, stop - tag.end)));
  }
  return std::nullopt;
}

std::optional<std::string> tapErrorInFile(const std::filesystem::path& file) {
  try {
    const int fd = openPlainFile(file);
    std::string text(readAtMost, '\0');
    size_t filled = 0;
    while (filled < text.size()) {
      const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
      if (got <= 0) break;
      filled += static_cast<size_t>(got);
    }
    ::close(fd);
    text.resize(filled);
    return tapErrorMessage(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vellumar
