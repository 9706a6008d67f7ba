// The operations are named for what they do: over the real source tree, and
// over small texts and planted trees that show the parser and the exemption
// of the two binding tables at work.
#include "command_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

std::string describe(const std::vector<ControlNamedFunction>& found) {
  std::string text;
  for (const ControlNamedFunction& f : found)
    text += f.file.string() + ":" + std::to_string(f.line) + ": " + f.name + "\n";
  return text;
}

TEST(CommandNames, NoFunctionOfTheSourceTreeIsNamedAfterAControl) {
  const ControlNameScan scan = findControlNamedFunctions(VELLUMAR_SOURCE_DIR "/src");
  EXPECT_TRUE(scan.found.empty()) << describe(scan.found);
  EXPECT_TRUE(scan.missingTables.empty()) << ::testing::PrintToString(scan.missingTables);
  // The parser sees the commands of both front ends, declared and defined.
  for (const char* command : {"calibrateImage", "removeOutliers", "toggleNomadAdjustment", "askAndChooseRedImages",
                              "chooseClassicMethod", "startUp", "bindCommands", "showCredits", "actionTable"})
    EXPECT_GE(std::count(scan.declared.begin(), scan.declared.end(), command), 2) << command;
}

struct ParseCase {
  const char* name;
  const char* source;
  std::vector<std::string> declared;
};

class DeclarationParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DeclarationParser, FindsTheDeclaredNamesOnly) {
  const ParseCase& c = GetParam();
  std::vector<std::string> names;
  for (const DeclaredFunction& d : declaredFunctions(c.source)) names.push_back(d.name);
  EXPECT_EQ(names, c.declared);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclarationParser,
    ::testing::Values(
        ParseCase{"Declaration", "bool Button3Click(CalibrationState& state, Ui& ui);", {"Button3Click"}},
        ParseCase{"QualifiedDefinition", "bool ui::MainWindow::start(const Options& o) { return true; }", {"start"}},
        ParseCase{"PointerAndTemplateResults",
                  "const ActionRow* findAction(std::string_view n);\nstd::vector<Row> makeTable();\n"
                  "Ui& port() { return ui_; }",
                  {"findAction", "makeTable", "port"}},
        ParseCase{"CallsInABodyAreNoDeclarations",
                  "void f(State& s) {\n  Button3Click(s);\n  if (s.on) Edit5Change(s); else Edit5Change(s);\n"
                  "  switch (s.n) { case 1: Vellumar1Click(s); break; }\n  return nomadBtnClick(s);\n"
                  "  x = Foo::Button7Click(s);\n  ::Button9Click(s);\n}",
                  {"f"}},
        ParseCase{"ClassMembersAndConstructors",
                  "class A : public B {\n  Q_OBJECT\n public:\n  A(int rows);\n  explicit A();\n  ~A() override;\n"
                  "  virtual void Button1Click() const = 0;\n};\nA::A(int rows) : B(rows), c_(1) {}\nA::~A() {}",
                  {"A", "A", "A", "Button1Click", "A", "A"}},
        ParseCase{"FunctionPointers",
                  "template <void (*DblClick)(State&)> void chooseFiles();\n"
                  "struct Row { void (*apply)(Session&) = nullptr; };\n"
                  "void g() { bool (*const click[])(Ui&) = {a, b}; }",
                  {"DblClick", "chooseFiles", "apply", "g", "click"}},
        ParseCase{"CommentsStringsAndPreprocessorLines",
                  "// void Button3Click();\n/* bool Edit1DblClick(); */\n"
                  "const char* t = \"void FormCreate(\";\nconst char* r = R\"x(int FormClose()\";)x\";\n"
                  "#define BIND(name) void name##Click(\\\n  int)\nint n = 1'000; char q = '(';\nvoid kept();",
                  {"kept"}},
        ParseCase{"LambdasAndInitialisers",
                  "auto onClick = [this](Control c) { Button7Click(c); };\n"
                  "const std::array<int, 2> items = {{1, 2}};\nstd::function<void()> command;",
                  {}},
        ParseCase{"NamespacesAndEnums",
                  "namespace vellumar { namespace {\nenum class Kind { a, b };\nvoid inner();\n}\n"
                  "extern \"C\" { int outer(void); }\n}",
                  {"inner", "outer"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(DeclarationParser, GivesTheLineOfTheNameAndTheLinesOfTheBody) {
  const std::vector<DeclaredFunction> declared =
      declaredFunctions("int a;\nbool\nButton7Click(\n  State& s)\n{\n  return s.ok;\n}\nvoid later();\n");
  ASSERT_EQ(declared.size(), 2u);
  EXPECT_EQ(declared[0].name, "Button7Click");
  EXPECT_EQ(declared[0].line, 3);
  EXPECT_EQ(declared[0].bodyFirstLine, 5);
  EXPECT_EQ(declared[0].bodyLastLine, 7);
  EXPECT_EQ(declared[1].line, 8);
  EXPECT_EQ(declared[1].bodyFirstLine, 0);
}

struct NameCase {
  const char* name;
  bool afterControl;
};

class FunctionName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FunctionName, IsJudgedByItsControlOrEventParts) {
  EXPECT_EQ(namedAfterControl(GetParam().name), GetParam().afterControl) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FunctionName,
    ::testing::Values(NameCase{"Button3Click", true}, NameCase{"StringGrid1DblClick", true},
                      NameCase{"nomadBtnClick", true}, NameCase{"TurnOn1Click", true},
                      NameCase{"Edit5Change", true}, NameCase{"WorkingFolderChange", true},
                      NameCase{"deadZoneExit", true}, NameCase{"fieldEnter", true},
                      NameCase{"memoKeyPress", true}, NameCase{"FormCreate", true},
                      NameCase{"FormClose", true}, NameCase{"Form3Close", true},
                      NameCase{"Form6_Button1", true}, NameCase{"Button4", true},
                      NameCase{"Label20Text", true}, NameCase{"onClick", true},
                      // Named for what they do, or after something that is no control.
                      NameCase{"calibrateImage", false}, NameCase{"removeOutliers", false},
                      NameCase{"clickable", false}, NameCase{"Click", false},
                      NameCase{"currentCellChanged", false}, NameCase{"closeEvent", false},
                      NameCase{"holdFolderForClose", false}, NameCase{"measureAndShow", false},
                      NameCase{"formatNumber", false}, NameCase{"Format", false},
                      NameCase{"ButtonBox", false}, NameCase{"Editor2", false},
                      NameCase{"starsUsedCaption", false}, NameCase{"StringGrid", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct PlantedFile {
  const char* path;
  const char* text;
};

ControlNameScan scanPlanted(const std::vector<PlantedFile>& files) {
  ScratchFolder tree;
  for (const PlantedFile& f : files) {
    const auto file = tree.path() / f.path;
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, f.text);
  }
  return findControlNamedFunctions(tree.path());
}

TEST(BindingTables, AreTheOnlyPlacesForControlNames) {
  const ControlNameScan scan = scanPlanted({
      {"ui/main_window.cpp",
       "void MainWindow::bindCommands() {\n  void (*onButton3Click)(int) = nullptr;\n}\n"
       "void MainWindow::Edit1DblClick() {}\n"},
      {"cli/action_table.cpp", "void pressButton7Click(Session& s) {}\n"},
      {"run/commands.h", "#pragma once\nvoid pressButton7Click(Session& s);\nvoid calibrateImage();\n"},
      {"ui/other.cpp", "void bindCommands() {\n  void (*onButton3Click)(int) = nullptr;\n}\n"},
  });
  ASSERT_EQ(scan.found.size(), 3u) << describe(scan.found);
  EXPECT_EQ(scan.found[0].file, "run/commands.h");
  EXPECT_EQ(scan.found[0].name, "pressButton7Click");
  EXPECT_EQ(scan.found[1].file, "ui/main_window.cpp");
  EXPECT_EQ(scan.found[1].name, "Edit1DblClick");
  EXPECT_EQ(scan.found[1].line, 4);
  EXPECT_EQ(scan.found[2].file, "ui/other.cpp");
  EXPECT_TRUE(scan.missingTables.empty());
}

TEST(BindingTables, AStaleExemptionIsReported) {
  const ControlNameScan scan = scanPlanted({{"ui/main_window.cpp", "void MainWindow::bindEvents() {}\n"}});
  EXPECT_EQ(scan.missingTables,
            (std::vector<std::string>{"ui/main_window.cpp bindCommands", "cli/action_table.cpp"}));
}

}  // namespace
}  // namespace vellumar::testing
