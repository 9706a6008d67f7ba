// The auxiliary windows driven through their real widgets: the manual
// calculator, the header and download viewer, the position copy, the Help
// menu, and the credits, about and disclaimer windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <functional>
#include <stdexcept>

#include "core/headless_ui.h"
#include "synthetic_sky/synthetic_sky.h"
#include "ui/info_windows.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using Names = std::vector<std::string>;

class AuxWindows : public WindowFixture {
 protected:
  void trigger(Control item) { w<QAction>(item)->trigger(); }
  QWidget* windowOf(Control c) { return qobject_cast<QWidget*>(port().object(c)); }
  // Where a window centred over the main window stands.
  QPoint centredOverMain(const QWidget* window) {
    const QRect main = win().frameGeometry();
    const QRect own = window->frameGeometry();
    return {main.left() + (main.width() - own.width()) / 2, main.top() + (main.height() - own.height()) / 2};
  }
  static bool hasNoSystemMenuOrCloseBox(const QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags();
    return flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowSystemMenuHint) &&
           !flags.testFlag(Qt::WindowCloseButtonHint) && !flags.testFlag(Qt::WindowMinimizeButtonHint) &&
           !flags.testFlag(Qt::WindowMaximizeButtonHint);
  }
};

// --- the manual calculator ---

class Calculator : public AuxWindows {
 protected:
  void SetUp() override {
    open();
    trigger(Control::Manual1);
    calculator = windowOf(Control::Form6);
    grid = qobject_cast<QTableWidget*>(port().object(Control::StringGrid2));
    ASSERT_NE(calculator, nullptr);
    ASSERT_NE(grid, nullptr);
    calculator->activateWindow();
    // The calculator itself, not only a window it belongs to (QWindow counts
    // a window owned by the active one as active).
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == calculator; }));
  }
  // Types one row's fluxes the way a user does: into the red cell, Tab to
  // green, Tab to blue; an empty text leaves its cell empty.
  void typeRow(int row, const std::array<const char*, 3>& fluxes) {
    grid->setFocus(Qt::MouseFocusReason);
    grid->setCurrentCell(row - 1, 0);
    for (const char* flux : fluxes) {
      // Key by key to whichever widget has the focus: the first key opens
      // the cell's editor, which takes the rest.
      for (const char* key = flux; *key; ++key) QTest::keyClick(target(), *key);
      QTest::keyClick(target(), Qt::Key_Tab);
    }
    settle();
  }
  QWidget* target() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : grid;
  }
  std::string cell(int column, int row) { return port().cell(Control::StringGrid2, column, row); }
  void click(Control button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }

  QWidget* calculator = nullptr;
  QTableWidget* grid = nullptr;
};

TEST_F(Calculator, IsCentredOverTheDisabledMainWindowWithItsTitlesAndNoCloseBox) {
  EXPECT_FALSE(win().isEnabled());
  EXPECT_EQ(calculator->windowTitle(), "Manual Color Calibration");
  EXPECT_TRUE(hasNoSystemMenuOrCloseBox(calculator));
  EXPECT_EQ(calculator->pos(), centredOverMain(calculator));
  EXPECT_EQ(grid->columnCount(), 5);
  EXPECT_EQ(port().rowCount(Control::StringGrid2), 10);
  EXPECT_EQ(grid->horizontalHeader()->defaultSectionSize(), 50);
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 17);
  EXPECT_TRUE(grid->tabKeyNavigation());
  EXPECT_EQ((Names{cell(0, 0), cell(1, 0), cell(2, 0), cell(3, 0), cell(4, 0)}),
            (Names{" Red", " Green", " Blue", " Green_F", "  Blue_F"}));
  for (auto [button, caption] : {std::pair{Control::Form6_Button1, "Compute Grid"},
                                 std::pair{Control::Form6_Button3, "Clear Grid"},
                                 std::pair{Control::Form6_Button2, "Exit"}})
    EXPECT_EQ(port().text(button), caption);
  EXPECT_EQ(port().text(Control::Form6_Label1), "");

  // Shown again after the main window moved: centred over it again.
  click(Control::Form6_Button2);
  EXPECT_TRUE(win().isEnabled());
  EXPECT_FALSE(calculator->isVisible());
  win().move(win().pos() + QPoint(40, 30));
  trigger(Control::Manual1);
  settle();
  EXPECT_EQ(calculator->pos(), centredOverMain(calculator));
  // Closed by the system's close key, it gives the main window back too.
  calculator->close();
  EXPECT_TRUE(win().isEnabled());
}

// One table typed and computed per row: the cells and labels it leaves and
// the messages it shows.
struct GridCase {
  const char* name;
  std::vector<std::array<const char*, 3>> rows;  // rows 1, 2, ... as typed
  Names greenFactors;                            // column 3 of those rows afterwards
  Names blueFactors;                             // column 4
  std::array<const char*, 2> labels;             // Label1, Label2 afterwards
  Names messages;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

class CalculatorGrid : public Calculator, public ::testing::WithParamInterface<GridCase> {};

TEST_P(CalculatorGrid, ComputeGridFillsTheFactorsAndAverages) {
  const GridCase& c = GetParam();
  // Texts left by an earlier computation, which a failed or empty one keeps.
  port().setText(Control::Form6_Label1, "9.999");
  port().setText(Control::Form6_Label2, "8.888");
  for (size_t r = 0; r < c.rows.size(); ++r) typeRow(static_cast<int>(r) + 1, c.rows[r]);
  for (size_t r = 0; r < c.rows.size(); ++r)
    for (int column = 0; column < 3; ++column)
      ASSERT_EQ(cell(column, static_cast<int>(r) + 1), c.rows[r][column]) << "typed row " << r + 1;

  click(Control::Form6_Button1);
  settle();
  Names green, blue;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    green.push_back(cell(3, static_cast<int>(r) + 1));
    blue.push_back(cell(4, static_cast<int>(r) + 1));
  }
  EXPECT_EQ(green, c.greenFactors);
  EXPECT_EQ(blue, c.blueFactors);
  EXPECT_EQ(port().text(Control::Form6_Label1), c.labels[0]);
  EXPECT_EQ(port().text(Control::Form6_Label2), c.labels[1]);
  EXPECT_EQ(dialogs->texts(), c.messages);
  // A finished computation leaves no cell selected; a failed one ends before.
  if (c.messages.empty()) {
    EXPECT_TRUE(grid->selectedItems().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CalculatorGrid,
    ::testing::Values(
        GridCase{"TwoEqualStars",
                 {{"1000", "800", "500"}, {"1000", "800", "500"}},
                 {"1.250", "1.250"},
                 {"2.000", "2.000"},
                 {"1.250", "2.000"},
                 {}},
        GridCase{"AveragesArePlainMeansOfTheRowFactors",
                 {{" 1000 ", "800", "400"}, {"900", "1000", "600"}},
                 {"1.250", "0.900"},
                 {"2.500", "1.500"},
                 {"1.075", "2.000"},
                 {}},
        GridCase{"EmptyGreenUnderAFilledRedStopsAtThatRow",
                 {{"1000", "800", "500"}, {"1000", "", "500"}},
                 {"1.250", ""},
                 {"2.000", ""},
                 {"9.999", "8.888"},
                 {"Floating point division by zero... in function xcomputeGrid."}},
        GridCase{"EmptyRowTwoBetweenFilledRowsFailsAndRowThreeIsNeverComputed",
                 {{"1000", "800", "500"}, {"", "", ""}, {"1000", "800", "500"}},
                 {"1.250", "", ""},
                 {"2.000", "", ""},
                 {"9.999", "8.888"},
                 {"Invalid floating point operation... in function xcomputeGrid."}},
        GridCase{"EmptyTableKeepsTheLabels", {}, {}, {}, {"9.999", "8.888"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Calculator, ClearGridEmptiesEveryRowAndBothLabelsButKeepsTheTitles) {
  typeRow(1, {"1000", "800", "500"});
  typeRow(2, {"700", "700", "700"});
  click(Control::Form6_Button1);
  ASSERT_EQ(port().text(Control::Form6_Label1), "1.125");
  typeRow(9, {"700", "", "350"});
  grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 2), true);
  click(Control::Form6_Button3);
  for (int row = 1; row < 10; ++row)
    for (int column = 0; column < 5; ++column) EXPECT_EQ(cell(column, row), "") << column << "," << row;
  EXPECT_EQ(cell(1, 0), " Green");
  EXPECT_EQ(port().text(Control::Form6_Label1), "");
  EXPECT_EQ(port().text(Control::Form6_Label2), "");
  EXPECT_TRUE(grid->selectedItems().isEmpty());
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(Calculator, Screenshot) {
  typeRow(1, {"1000", "800", "500"});
  typeRow(2, {"1210", "1000", "690"});
  typeRow(3, {"850", "700", "480"});
  click(Control::Form6_Button1);
  ASSERT_EQ(dialogs->texts(), Names{});
  saveScreenshot(*calculator, "manual-calculator.png");
}

// --- the header and download viewer, the position copy ---

class Viewers : public AuxWindows {
 protected:
  void SetUp() override {
    open();
    port().fileDialogHook = [this](const FileDialogRequest&) {
      std::vector<std::string> files;
      if (!chosen.empty()) files.push_back(chosen.front().string());
      if (!chosen.empty()) chosen.erase(chosen.begin());
      return files;
    };
    viewer = windowOf(Control::Form3);
    memo = qobject_cast<QPlainTextEdit*>(port().object(Control::Form3_Memo1));
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(memo, nullptr);
  }
  // A small plate-solved image whose header differs by its size and
  // solution form.
  std::filesystem::path wcsImage(const char* folder, int width, synthetic::PlateSolution solution) {
    synthetic::FieldOptions options;
    options.width = width;
    options.height = 200;
    options.plateSolution = solution;
    std::filesystem::create_directories(images.file(folder));
    return synthetic::generateField(options, images.file(folder)).wcs;
  }
  void chooseWcs(const std::filesystem::path& file) {
    chosen.push_back(file);
    QTest::mouseDClick(w<QLineEdit>(Control::Edit5), Qt::LeftButton);
    settle();
  }
  std::string memoText() { return memo->toPlainText().toStdString(); }

  ScratchFolder images;
  std::vector<std::filesystem::path> chosen;
  QWidget* viewer = nullptr;
  QPlainTextEdit* memo = nullptr;
};

TEST_F(Viewers, BeforeAnyImageOrRunThereIsNothingToShow) {
  // An answer from an earlier start lies in the folder; this start has not
  // downloaded yet.
  writeFile(program.file("vizier.tsv"), "#old answer\n");
  trigger(Control::Setup1);
  trigger(Control::LastDataDownload1);
  EXPECT_EQ(dialogs->texts(), (Names{"Cannot find the FITS header.", "No file available."}));
  EXPECT_FALSE(viewer->isVisible());
}

TEST_F(Viewers, TheHeaderMemoIsKeptWhileOpenAndRefilledAfterClosing) {
  const std::filesystem::path first = wcsImage("first", 300, synthetic::PlateSolution::CdeltCrota);
  const std::filesystem::path second = wcsImage("second", 320, synthetic::PlateSolution::CdMatrix);
  chooseWcs(first);
  trigger(Control::Setup1);
  settle();
  ASSERT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle().toStdString(), first.string());
  EXPECT_EQ(viewer->pos(), centredOverMain(viewer));
  const std::string firstHeader = memoText();
  EXPECT_EQ(firstHeader.rfind("SIMPLE  =", 0), 0u);
  EXPECT_NE(firstHeader.find("NAXIS1  =                  300"), std::string::npos);
  EXPECT_EQ(firstHeader.find("CD1_1"), std::string::npos);

  // Left open while another image is chosen: the caption follows, the memo
  // keeps the first header.
  chooseWcs(second);
  trigger(Control::Setup1);
  EXPECT_EQ(viewer->windowTitle().toStdString(), second.string());
  EXPECT_EQ(memoText(), firstHeader);

  // Closed and shown again: the memo was emptied and now holds the second.
  viewer->close();
  EXPECT_EQ(memoText(), "");
  trigger(Control::Setup1);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_NE(memoText().find("NAXIS1  =                  320"), std::string::npos);
  EXPECT_NE(memoText().find("CD1_1"), std::string::npos);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(Viewers, TheMemoIsFixedPitchAndFillsTheWindowThroughResizes) {
  chooseWcs(wcsImage("one", 300, synthetic::PlateSolution::CdeltCrota));
  trigger(Control::Setup1);
  settle();
  // What the viewer asks for; the font found for it depends on the machine's
  // font database.
  EXPECT_TRUE(memo->font().fixedPitch());
  EXPECT_EQ(memo->font().styleHint(), QFont::Monospace);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(viewer->size(), QSize(718, 401));
  EXPECT_EQ(memo->geometry(), viewer->rect());
  saveScreenshot(*viewer, "header-viewer.png");
  viewer->resize(500, 260);
  settle();
  EXPECT_EQ(memo->geometry(), QRect(0, 0, 500, 260));
}

TEST_F(Viewers, ThePositionCopyBeforeAnyImageIsOneBlank) {
  QGuiApplication::clipboard()->setText("left over");
  QTest::mouseDClick(w<QLabel>(Control::raLabel), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), " ");
  EXPECT_EQ(dialogs->texts(),
            Names{"RA and DEC added to the clipboard.\nUse CTRL-V to paste into the Aladin Sky Atlas."});
}

// --- the Help menu ---

TEST_F(AuxWindows, HelpMenuOpensTheMakersPagesAndShowsItsTexts) {
  noticeSite = "http://127.0.0.1:9/";  // never contacted: pages go to the handler
  open("[Vellumar]\nsupportMail=help@vellumar.test\n");
  UrlCatcher catcher({"http", "https", "mailto"});
  trigger(Control::GoToVellumarWebPage1);
  trigger(Control::SuggestionsReportingBugs1);
  dialogs->queueAnswer(false);
  trigger(Control::UsingPixInsightData1);
  dialogs->queueAnswer(true);
  trigger(Control::UsingPixInsightData1);
  trigger(Control::ForcingPixInsightRoutines1);
  settle();
  EXPECT_EQ(catcher.opened, (Names{"http://127.0.0.1:9/Vellumar/vellumar2.htm",
                                   "mailto:help@vellumar.test?subject=Vellumar...",
                                   "http://127.0.0.1:9/Vellumar/vellPixInsight2.htm"}));
  const std::string question =
      "With version 4.2, Vellumar supports PixInsight\n32-bit floating point and both 16-bit signed and\n"
      "unsigned FITS files.\n\nThe default PixInsight settings are assumed.\n"
      "Vellumar rescales the 32-bit floating point\nfiles to a range of 0 to 65535. \n\n"
      "PixInsight's Image Solver introduces a vertical\nflip.  If the WCS File is plate solved by PixInsight,\n"
      "Vellumar flips the RGB data to match. There\nis a check box to turn this feature ON and OFF.\n\n"
      "It is suggested to run Vellumar with the\nvertical flip ON and OFF. The run with the most\n"
      "useable calibration stars is the correct choice.\n\nClick YES for more detailed information.";
  EXPECT_EQ(dialogs->texts(),
            (Names{question, question,
                   "If Vellumar fails to detect PixInsight data,\nyou can force the use of PI routines by  \n"
                   "checking the \"Force PixInsight Routines\"\ncheck box."}));
}

// --- credits, about and disclaimer ---

struct InfoCase {
  const char* name;
  Control item;
  Control window;
  const char* caption;
  const char* returnCaption;
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class InfoWindows : public AuxWindows, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoWindows, MenuDisablesTheMainWindowAndTheReturnButtonGivesItBack) {
  open();
  const InfoCase& c = GetParam();
  EXPECT_TRUE(w<QAction>(c.item)->isEnabled());
  trigger(c.item);
  settle();
  QWidget* window = windowOf(c.window);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(win().isEnabled());
  EXPECT_EQ(window->windowTitle(), c.caption);
  EXPECT_TRUE(hasNoSystemMenuOrCloseBox(window));
  EXPECT_EQ(window->pos(), centredOverMain(window));
  auto* back = window->findChild<QPushButton*>("returnButton");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->text(), c.returnCaption);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_TRUE(win().isEnabled());
  EXPECT_FALSE(window->isVisible());

  // Shown again over a moved main window: centred over it again.
  win().move(win().pos() + QPoint(-30, 20));
  trigger(c.item);
  settle();
  EXPECT_EQ(window->pos(), centredOverMain(window));
  window->close();
  EXPECT_TRUE(win().isEnabled());
  EXPECT_EQ(dialogs->texts(), Names{});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, InfoWindows,
    ::testing::Values(InfoCase{"Credits", Control::Credits1, Control::Form2, "Credits", "&Close"},
                      InfoCase{"About", Control::About1, Control::Form4, "About Vellumar", "&Return To Program"},
                      InfoCase{"Disclaimer", Control::DisclaimersandCopyright1, Control::Form5,
                               "Disclaimers and Copyright", "Return To Program"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuxWindows, CreditNamesAreLinksToTheContributorsPages) {
  noticeSite = "https://127.0.0.1:9";
  open();
  UrlCatcher catcher({"http", "https"});
  trigger(Control::Credits1);
  settle();
  QWidget* credits = windowOf(Control::Form2);
  const QList<ui::LinkLabel*> links = credits->findChildren<ui::LinkLabel*>();
  ASSERT_EQ(links.size(), static_cast<qsizetype>(ui::contributors.size()));
  Names expected;
  for (size_t i = 0; i < ui::contributors.size(); ++i) {
    ui::LinkLabel* link = links[static_cast<qsizetype>(i)];
    EXPECT_EQ(link->text().toStdString(), ui::contributors[i].name);
    // The pointing hand over the name only; the window keeps the normal cursor.
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    expected.push_back(std::string("https://127.0.0.1:9") + ui::contributors[i].page);
  }
  EXPECT_EQ(credits->cursor().shape(), Qt::ArrowCursor);
  // A press that is released away from the name opens nothing.
  QTest::mousePress(links[0], Qt::LeftButton);
  QTest::mouseRelease(links[0], Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
  EXPECT_EQ(catcher.opened, expected);
}

TEST_F(AuxWindows, AboutShowsTheVersionAndOpensTheHomePage) {
  noticeSite = "http://127.0.0.1:9";
  open();
  UrlCatcher catcher({"http", "https"});
  trigger(Control::About1);
  settle();
  QWidget* about = windowOf(Control::Form4);
  auto* version = about->findChild<QLabel*>("versionLabel");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "Version 1.0");
  EXPECT_FALSE(about->findChild<QLabel*>("releaseLabel")->text().isEmpty());
  EXPECT_FALSE(about->findChild<QLabel*>("makerLabel")->text().isEmpty());
  QTest::mouseClick(about->findChild<QPushButton*>("homePageButton"), Qt::LeftButton);
  EXPECT_EQ(catcher.opened, Names{"http://127.0.0.1:9/"});
  // The home page leaves the window up and the main window disabled.
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(win().isEnabled());
}

// The menu commands over controls that fail to show their window, as a
// broken window system would: the error with the command's suffix, and the
// main window given back rather than left disabled with nothing to return
// from.
class FailingWindows : public HeadlessUi {
 public:
  void setVisible(Control control, bool visible) override {
    if (visible && (control == Control::Form2 || control == Control::Form4 || control == Control::Form5))
      throw std::runtime_error("cannot show the window");
    HeadlessUi::setVisible(control, visible);
  }
};

struct FailingCommandCase {
  const char* name;
  bool (*command)(Ui&);
  const char* message;
};

void PrintTo(const FailingCommandCase& c, std::ostream* out) { *out << c.name; }

class InfoCommandFailure : public ::testing::TestWithParam<FailingCommandCase> {};

TEST_P(InfoCommandFailure, ReportsWithItsSuffixAndGivesTheMainWindowBack) {
  FailingWindows headless;
  EXPECT_FALSE(GetParam().command(headless));
  EXPECT_EQ(headless.messages(), Names{GetParam().message});
  EXPECT_TRUE(headless.enabled(Control::Form1));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, InfoCommandFailure,
    ::testing::Values(
        FailingCommandCase{"Credits", ui::showCredits,
                           "cannot show the window... in procedure Credits1Click."},
        FailingCommandCase{"About", ui::showAbout, "cannot show the window... in procedure About1Click."},
        FailingCommandCase{"Disclaimer", ui::showDisclaimer, "cannot show the window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
