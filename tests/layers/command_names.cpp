#include "command_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>

namespace vellumar::testing {

namespace {

// The binding tables: the window's is the body of one function, the CLI's
// is its whole file.
struct BindingTable {
  const char* file;      // relative to the source root
  const char* function;  // empty: the whole file
};
constexpr std::array<BindingTable, 2> bindingTables{{
    {"ui/main_window.cpp", "bindCommands"},
    {"cli/action_table.cpp", ""},
}};

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The source with comments, string and character literals and preprocessor
// lines blanked out; line breaks stay, so that lines keep their numbers.
std::string codeOnly(const std::string& in) {
  std::string out = in;
  const std::size_t n = in.size();
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  bool lineStart = true;
  std::size_t i = 0;
  while (i < n) {
    const char c = in[i];
    if (lineStart && c == '#') {
      std::size_t j = i;
      while (j < n && !(in[j] == '\n' && (j == 0 || in[j - 1] != '\\'))) ++j;
      blank(i, j);
      i = j;
      continue;
    }
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (c != ' ' && c != '\t') lineStart = false;
    if (in.compare(i, 2, "//") == 0) {
      const std::size_t j = std::min(in.find('\n', i), n);
      blank(i, j);
      i = j;
    } else if (in.compare(i, 2, "/*") == 0) {
      const std::size_t end = in.find("*/", i + 2);
      const std::size_t j = end == std::string::npos ? n : end + 2;
      blank(i, j);
      i = j;
    } else if (c == 'R' && i + 1 < n && in[i + 1] == '"' &&
               (i == 0 || !isIdentifierChar(in[i - 1]) || in[i - 1] == '8' || in[i - 1] == 'u' ||
                in[i - 1] == 'U' || in[i - 1] == 'L')) {
      const std::size_t open = in.find('(', i + 2);
      const std::string close = ")" + in.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = open == std::string::npos ? std::string::npos : in.find(close, open);
      const std::size_t j = end == std::string::npos ? n : end + close.size();
      blank(i, j);
      i = j;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isdigit(static_cast<unsigned char>(in[i - 1]))))) {
      std::size_t j = i + 1;
      while (j < n && in[j] != c && in[j] != '\n') j += in[j] == '\\' ? 2 : 1;
      blank(i, j + 1);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

struct Token {
  std::string text;
  int line;
};

std::vector<Token> tokens(const std::string& code) {
  std::vector<Token> out;
  int line = 1;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (isIdentifierChar(c)) {
      std::size_t j = i;
      while (j < code.size() && isIdentifierChar(code[j])) ++j;
      out.push_back({code.substr(i, j - i), line});
      i = j;
    } else if (code.compare(i, 2, "::") == 0 || code.compare(i, 2, "->") == 0 ||
               code.compare(i, 2, "&&") == 0) {
      out.push_back({code.substr(i, 2), line});
      i += 2;
    } else {
      out.push_back({std::string(1, c), line});
      ++i;
    }
  }
  return out;
}

bool isIdentifier(const std::string& t) {
  return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// Words followed by "(" that are no function's name.
const std::set<std::string>& notNames() {
  static const std::set<std::string> words = {
      "if",
      "for",
      "while",
      "switch",
      "catch",
      "return",
      "sizeof",
      "alignof",
      "alignas",
      "decltype",
      "noexcept",
      "static_assert",
      "typeid",
      "operator",
      "throw",
      "new",
      "delete",
      "requires",
      "void",
      "bool",
      "char",
      "int",
      "short",
      "long",
      "float",
      "double",
      "unsigned",
      "signed",
      "auto",
      "const",
      "volatile",
      "static_cast",
      "dynamic_cast",
      "reinterpret_cast",
      "const_cast",
      "explicit",
      "co_await",
      "co_return",
      "co_yield",
      "and",
      "or",
      "not",
      "__attribute__",
  };
  return words;
}

// Words that begin an expression: a name after them is called, not declared.
const std::set<std::string>& expressionWords() {
  static const std::set<std::string> words = {
      "return", "co_return", "co_yield", "co_await", "throw",  "new",    "delete",
      "else",   "do",        "case",     "goto",     "and",    "or",     "not",
      "xor",    "bitand",    "bitor",    "compl",    "sizeof", "typeid", "decltype",
  };
  return words;
}

enum class Scope { file, space, type, code };

// What a "{" opens, judged by the tokens of its statement: a namespace, a
// class, struct or union body, or code (a function body, a lambda, a block,
// a braced initialiser, an enum's list).
Scope scopeOpened(const std::vector<Token>& t, std::size_t brace) {
  bool typeKeyword = false;
  bool paren = false;
  for (std::size_t k = brace; k-- > 0;) {
    const std::string& s = t[k].text;
    if (s == ";" || s == "{" || s == "}") break;
    if (s == "namespace" || s == "extern") return Scope::space;
    if (s == "enum") return Scope::code;
    if (s == "class" || s == "struct" || s == "union") typeKeyword = true;
    if (s == "(") paren = true;
  }
  return typeKeyword && !paren ? Scope::type : Scope::code;
}

std::size_t matching(const std::vector<Token>& t, std::size_t open, const char* o, const char* c) {
  int depth = 0;
  for (std::size_t k = open; k < t.size(); ++k) {
    if (t[k].text == o) ++depth;
    if (t[k].text == c && --depth == 0) return k;
  }
  return t.size();
}

bool atDeclarationPosition(const std::vector<Token>& t, std::size_t name, Scope scope) {
  // A pointer declarator: "(*name)(", "(*const name[])(", "(&name)(".
  if (name + 1 < t.size() && (t[name + 1].text == ")" || t[name + 1].text == "[")) {
    std::size_t k = name;
    if (k > 0 && t[k - 1].text == "const") --k;
    return k >= 2 && (t[k - 1].text == "*" || t[k - 1].text == "&") && t[k - 2].text == "(";
  }
  if (name + 1 >= t.size() || t[name + 1].text != "(") return false;
  if (notNames().count(t[name].text)) return false;
  // Walk back over a qualification: "A::B::name", "A::~A".
  std::size_t start = name;
  if (start > 0 && t[start - 1].text == "~") --start;
  while (start >= 2 && t[start - 1].text == "::" && isIdentifier(t[start - 2].text)) start -= 2;
  if (start > 0 && t[start - 1].text == "::") return false;  // "::name(": a call
  if (start == 0) return scope != Scope::code;
  const std::string& before = t[start - 1].text;
  if (isIdentifier(before)) return !expressionWords().count(before);
  if (before == ">" || before == "*" || before == "&" || before == "&&" || before == "~") return true;
  // The start of a statement in a class or namespace scope: a constructor,
  // or one defined outside its class ("A::A(").
  const bool statementStart =
      before == ";" || before == "{" || before == "}" ||
      (before == ":" && start >= 2 &&
       (t[start - 2].text == "public" || t[start - 2].text == "protected" || t[start - 2].text == "private" ||
        t[start - 2].text == "signals" || t[start - 2].text == "slots"));
  return statementStart && scope != Scope::code;
}

}  // namespace

std::vector<DeclaredFunction> declaredFunctions(const std::string& source) {
  const std::vector<Token> t = tokens(codeOnly(source));
  std::vector<DeclaredFunction> out;
  std::vector<Scope> scopes{Scope::file};
  for (std::size_t k = 0; k < t.size(); ++k) {
    const std::string& s = t[k].text;
    if (s == "{") {
      scopes.push_back(scopeOpened(t, k));
      continue;
    }
    if (s == "}") {
      if (scopes.size() > 1) scopes.pop_back();
      continue;
    }
    if (!isIdentifier(s) || !atDeclarationPosition(t, k, scopes.back())) continue;
    DeclaredFunction declared{s, t[k].line};
    // A definition: its parameters, then whatever comes up to the body.
    if (k + 1 < t.size() && t[k + 1].text == "(") {
      std::size_t j = matching(t, k + 1, "(", ")");
      while (++j < t.size() && t[j].text != "{" && t[j].text != ";" && t[j].text != "=" && t[j].text != "," &&
             t[j].text != ")" && t[j].text != "}") {
      }
      if (j < t.size() && t[j].text == "{") {
        declared.bodyFirstLine = t[j].line;
        const std::size_t close = matching(t, j, "{", "}");
        declared.bodyLastLine = close < t.size() ? t[close].line : t.back().line;
      }
    }
    out.push_back(declared);
  }
  return out;
}

bool namedAfterControl(std::string_view name) {
  static const std::regex event(
      ".*[a-z0-9_](Click|Change|KeyPress|KeyDown|KeyUp|Exit|Enter|MouseDown|MouseUp|MouseMove|Timer)");
  static const std::regex form("Form[0-9]*_?[A-Z].*");
  static const std::regex numbered(
      "(Button|Edit|Label|Memo|StringGrid|Panel|Image|CheckBox|ComboBox|RadioButton|ListBox|ProgressBar|"
      "Timer|Animate|Form)[0-9].*");
  const std::string text(name);
  return std::regex_match(text, event) || std::regex_match(text, form) || std::regex_match(text, numbered);
}

ControlNameScan findControlNamedFunctions(const std::filesystem::path& sourceRoot) {
  ControlNameScan scan;
  std::set<std::string> tablesSeen;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& path : files) {
    const std::string relative = path.lexically_relative(sourceRoot).generic_string();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<DeclaredFunction> declared = declaredFunctions(text.str());
    // The lines of this file that belong to a binding table.
    std::vector<std::pair<int, int>> exempt;
    for (const BindingTable& table : bindingTables) {
      if (relative != table.file) continue;
      if (*table.function == '\0') {
        exempt.emplace_back(1, std::numeric_limits<int>::max());
        tablesSeen.insert(table.file);
      }
      for (const DeclaredFunction& d : declared)
        if (d.name == table.function && d.bodyFirstLine > 0) {
          exempt.emplace_back(d.bodyFirstLine, d.bodyLastLine);
          tablesSeen.insert(table.file);
        }
    }
    for (const DeclaredFunction& d : declared) {
      scan.declared.push_back(d.name);
      if (!namedAfterControl(d.name)) continue;
      const bool inTable = std::any_of(exempt.begin(), exempt.end(), [&](const auto& range) {
        return d.line >= range.first && d.line <= range.second;
      });
      if (!inTable) scan.found.push_back({relative, d.line, d.name});
    }
  }
  for (const BindingTable& table : bindingTables)
    if (!tablesSeen.count(table.file))
      scan.missingTables.push_back(std::string(table.file) +
                                   (*table.function ? std::string(" ") + table.function : ""));
  return scan;
}

}  // namespace vellumar::testing
