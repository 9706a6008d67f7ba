// The operations of src/ are named for what they do, not after the control
// or the event that runs them (Button3Click, Edit5Change, FormCreate). The
// control names meet the commands in one binding table per front end: the
// window's (the body of MainWindow::bindCommands in ui/main_window.cpp) and
// the CLI's action table (cli/action_table.cpp). This reads the declarations
// and definitions of the source files and finds the functions named after a
// control anywhere else.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::testing {

// One function (or function pointer) a source text declares or defines.
struct DeclaredFunction {
  std::string name;  // the unqualified name: "start" of MainWindow::start
  int line = 0;      // from 1
  // The lines of its body's braces when the declaration is a definition;
  // 0 and 0 otherwise.
  int bodyFirstLine = 0;
  int bodyLastLine = 0;
};

// The functions a C++ text declares or defines: each identifier followed by
// "(" at a declaration position, that is after a type (a name, ">", "*", "&",
// "~") or qualified by one ("bool MainWindow::start("), at the start of a
// statement in a class or namespace scope (constructors, "A::A("), and a
// pointer declarator ("void (*apply)(", "(*const table[])("). Calls inside
// function bodies, comments, string and character literals and preprocessor
// lines are not declarations. A direct-initialised variable in a function
// body ("Type name(args);") reads as one, which only widens the check.
std::vector<DeclaredFunction> declaredFunctions(const std::string& source);

// Whether a function name names a control or one of its events rather than
// what the function does: an event at its end (…Click, …DblClick, …Change,
// …KeyPress, …KeyDown, …KeyUp, …Exit, …Enter, …MouseDown, …MouseUp,
// …MouseMove, …Timer), a form and its event (FormCreate, Form3Close), or a
// numbered control at its start (Button3…, Edit5…, StringGrid1…, Label20…).
bool namedAfterControl(std::string_view name);

struct ControlNamedFunction {
  std::filesystem::path file;  // relative to the scanned source root
  int line = 0;
  std::string name;
};

struct ControlNameScan {
  std::vector<ControlNamedFunction> found;
  // Binding tables that the tree does not hold (their file, or the function
  // whose body is the table): the exemption would be stale.
  std::vector<std::string> missingTables;
  // Every function declared in the tree, for a check that the parser sees
  // the commands at all.
  std::vector<std::string> declared;
};

// Reads every .h and .cpp file below `sourceRoot` (a tree laid out as src/)
// and finds the functions named after a control outside the two binding
// tables. Throws std::filesystem::filesystem_error when the tree cannot be
// read.
ControlNameScan findControlNamedFunctions(const std::filesystem::path& sourceRoot);

}  // namespace vellumar::testing
