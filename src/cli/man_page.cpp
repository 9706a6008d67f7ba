#include "cli/man_page.h"

#include <stdexcept>

#include "cli/action_table.h"

namespace vellumar::cli {

namespace {

// Text as roff prints it: backslashes and hyphens escaped, and a line that
// would begin with a control character made plain text.
std::string roffText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// The tag of an option's paragraph: the name bold, then its argument.
std::string tag(const ActionRow& row) {
  std::string line = "\\fB" + roffText(row.name) + "\\fR";
  const Argument& argument = row.argument;
  if (argument.takes == Takes::nothing) return line;
  const std::string synopsis = optionSynopsis(row);
  const std::string rest = roffText(synopsis.substr(row.name.size() + 1));
  // Accepted words are written as they are typed; a name stands for a value.
  return line + " " + (argument.takes == Takes::word ? rest : "\\fI" + rest + "\\fR");
}

}  // namespace

std::string manPageOptions() {
  std::string out;
  for (const ActionRow& row : actionTable()) out += ".TP\n" + tag(row) + "\n" + roffText(optionHelp(row)) + ".\n";
  return out;
}

std::string manPageFrom(std::string_view pageTemplate) {
  std::string out;
  bool replaced = false;
  size_t start = 0;
  while (start < pageTemplate.size()) {
    size_t end = pageTemplate.find('\n', start);
    std::string_view line = pageTemplate.substr(start, end == std::string_view::npos ? end : end - start);
    if (line == manPageOptionsMarker) {
      out += manPageOptions();
      replaced = true;
    } else {
      out.append(line);
      out += '\n';
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!replaced) throw std::invalid_argument("the page template holds no line " + std::string(manPageOptionsMarker));
  return out;
}

}  // namespace vellumar::cli
