// The main window driven through its real widgets: menu actions, clicks,
// typing, Tab and Esc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "photometry/star_table.h"
#include "ui/download_animation.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using Names = std::vector<std::string>;

class MainWindowTest : public WindowFixture {
 protected:
  void trigger(Control item) { w<QAction>(item)->trigger(); }
  void click(Control button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }
  void type(Control field, const QString& text) {
    QLineEdit* edit = w<QLineEdit>(field);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  std::string text(Control c) { return port().text(c); }
  bool checkedItem(Control c) { return w<QAction>(c)->isChecked(); }
  // The menu, and its menu-bar entry where it has a visible one.
  bool menuEnabled(Control c) {
    QMenu* m = w<QMenu>(c);
    if (m->menuAction()->isVisible()) {
      EXPECT_EQ(m->isEnabled(), m->menuAction()->isEnabled()) << controlName(c);
    }
    return m->isEnabled();
  }
  Names checkedOf(std::initializer_list<Control> group) {
    Names names;
    for (Control c : group)
      if (checkedItem(c)) names.emplace_back(controlName(c));
    return names;
  }
  Names checkedGrid() {
    return checkedOf({Control::Grid5x51, Control::Grid7x71, Control::Grid10x101,
                      Control::Grid14x141, Control::Grid20x201});
  }
  Names checkedAperture() {
    return checkedOf({Control::ApertureAuto1, Control::Aperture3x31, Control::Aperture5x51,
                      Control::Aperture7x71, Control::Aperture9x91, Control::Aperture11x111});
  }
  Names checkedMethod() {
    return checkedOf({Control::Vellumar1, Control::SExtractor1, Control::SExtractor2,
                      Control::Manual1});
  }
  Names magnitudeFields() { return {text(Control::edMinMag), text(Control::edMaxMag), text(Control::minStar)}; }
};

TEST_F(MainWindowTest, ShowsEveryControlUnderItsNameWithTheWindowsCaptions) {
  open();
  EXPECT_EQ(win().objectName(), "Form1");
  EXPECT_EQ(win().windowTitle(), "Vellumar - NOMAD Data Only - Version 1.0");
  EXPECT_EQ(win().centralWidget()->size(), QSize(637, 463));
  // It opens at its default size and may grow (WindowSize tests).
  EXPECT_TRUE(win().windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(win().windowFlags() & Qt::WindowMinimizeButtonHint);
  // Every control of the main window is a widget or menu action of that name.
  for (int i = 0; i < controlCount; ++i) {
    Control c = static_cast<Control>(i);
    if (c == Control::Form1 || controlName(c).starts_with("Form")) continue;
    if (c == Control::StringGrid2) continue;
    QObject* object = port().object(c);
    ASSERT_NE(object, nullptr) << controlName(c);
    EXPECT_EQ(object->objectName().toStdString(), controlName(c));
    if (!qobject_cast<QAction*>(object) && !qobject_cast<QMenu*>(object)) {
      EXPECT_EQ(win().findChild<QObject*>(object->objectName()), object) << controlName(c);
    }
  }
  EXPECT_EQ(w<QPushButton>(Control::Button10)->text(), "Set Min, Max Mag,  && Flux to Defaults");
  EXPECT_EQ(w<QGroupBox>(Control::gbPanel)->title(), "NOMAD Green && Blue Adjustment Constants");
  EXPECT_EQ(w<QCheckBox>(Control::flipForPixInsight)->toolTip(), " Usually only for PixInsight data. ");
  EXPECT_EQ(w<QCheckBox>(Control::forcePixInsight)->toolTip(), " Use if Vell fails to detect PI data. ");
  EXPECT_FALSE(w<QPushButton>(Control::Button3)->isEnabled());
  EXPECT_FALSE(w<QPushButton>(Control::Button7)->isEnabled());
  // The menu bar in order, with its access keys; the photometry menu hidden.
  Names titles;
  for (QAction* a : win().menuBar()->actions())
    if (a->isVisible()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (Names{"&File", "&GridSize", "&ApertureSize", "&Calibration Method", "Server",
                           "Ca&talogue", "&StayOnTop", "&ViewFiles", "&Credits", "&Help"}));
  EXPECT_FALSE(w<QMenu>(Control::PhotometryMethod1)->menuAction()->isVisible());
  EXPECT_EQ(text(Control::SExtractor2), "    SExtractor Relaxed");
  // Captions are plain text, whatever they hold.
  port().setText(Control::Label27, "The latest version is <b>9</b><img src=\"/etc/x.png\">");
  EXPECT_EQ(w<QLabel>(Control::Label27)->textFormat(), Qt::PlainText);
  EXPECT_EQ(text(Control::Label27), "The latest version is <b>9</b><img src=\"/etc/x.png\">");
}

TEST_F(MainWindowTest, PanelsStartHiddenWhereTheyBelong) {
  open();
  for (Control c : {Control::progressPanel, Control::ftpPanel, Control::updatePanel,
                    Control::messagePanel})
    EXPECT_TRUE(w<QWidget>(c)->isHidden()) << controlName(c);
  EXPECT_EQ(w<QWidget>(Control::updatePanel)->pos(), QPoint(123, 84));
  EXPECT_EQ(w<QWidget>(Control::messagePanel)->pos(), QPoint(123, 84));
  for (Control c : {Control::ftpPanel, Control::progressPanel}) {
    QWidget* panel = w<QWidget>(c);
    EXPECT_EQ(panel->x(), (637 - panel->width()) / 2) << controlName(c);
    EXPECT_EQ(panel->y(), (463 - panel->height()) / 2) << controlName(c);
  }
  EXPECT_EQ(w<QProgressBar>(Control::ProgressBar1)->maximum(), 4);
  EXPECT_EQ(w<QPushButton>(Control::Button4)->height(), 0);
  EXPECT_TRUE(w<QGroupBox>(Control::bvPanel)->isVisible());
  EXPECT_TRUE(w<QGroupBox>(Control::gbPanel)->isVisible());
  EXPECT_EQ(text(Control::nomadBtn), "Turn NOMAD Adj OFF");
}

TEST_F(MainWindowTest, StarTableHasNineFixedWidthColumnsAndItsTitlesAsRowZero) {
  open();
  auto* table = w<QTableWidget>(Control::StringGrid1);
  EXPECT_EQ(table->columnCount(), 9);
  EXPECT_EQ(port().rowCount(Control::StringGrid1), 10);
  EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 44);
  EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 17);
  EXPECT_EQ(table->columnWidth(5), 44);
  EXPECT_EQ(table->rowHeight(3), 17);
  EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  for (int column = 0; column < 9; ++column) {
    EXPECT_EQ(port().cell(Control::StringGrid1, column, 0), starTableHeader(column));
    EXPECT_EQ(table->horizontalHeaderItem(column)->text().toStdString(), starTableHeader(column));
  }
  // Row r of the table is the widget's row r - 1; row 0 is the header.
  port().setCell(Control::StringGrid1, 2, 3, "1.07");
  EXPECT_EQ(table->item(2, 2)->text(), "1.07");
  port().setCell(Control::StringGrid1, 8, 0, "Ap");
  EXPECT_EQ(table->horizontalHeaderItem(8)->text(), "Ap");
  EXPECT_EQ(port().cell(Control::StringGrid1, 9, 1), "");
  EXPECT_EQ(port().cell(Control::StringGrid1, 0, 10), "");
}

TEST_F(MainWindowTest, DoubleClicksOnTheTableReachTheRowAndColumnUnderTheMouse) {
  open();
  // Three stars: row r of the table is widget row r - 1.
  const char* rows[3][9] = {{"Yes", "1.000", "1.30", "1.70", "17.1", "0.65", " 100", " 100", " 5 x 5"},
                            {"Yes", "1.000", "1.10", "1.50", "17.2", "0.66", " 200", " 200", " 5 x 5"},
                            {"Yes", "1.000", "1.20", "1.60", "17.3", "0.64", " 300", " 300", " 5 x 5"}};
  port().setRowCount(Control::StringGrid1, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 9; ++c) port().setCell(Control::StringGrid1, c, r + 1, rows[r][c]);
  auto* table = w<QTableWidget>(Control::StringGrid1);

  // The title of the blue column sorts by it.
  QHeaderView* header = table->horizontalHeader();
  QPoint blueTitle(header->sectionViewportPosition(3) + 10, header->height() / 2);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, blueTitle);
  EXPECT_EQ(port().cell(Control::StringGrid1, 3, 1), "1.50");
  EXPECT_EQ(port().cell(Control::StringGrid1, 3, 3), "1.70");
  EXPECT_EQ(port().cell(Control::StringGrid1, 6, 1), " 200");

  // The flag of the second star drops it: green from 1.30 and 1.10 is 1.20.
  QRect flag = table->visualItemRect(table->item(1, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, flag.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, flag.center());
  EXPECT_EQ(port().cell(Control::StringGrid1, 0, 2), "No");
  EXPECT_EQ(port().cell(Control::StringGrid1, 0, 1), "Yes");
  EXPECT_EQ(text(Control::gFact), "1.20");
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(MainWindowTest, TheWheelScrollsTheStarTableAndLeavesItsCurrentCell) {
  open();
  port().setRowCount(Control::StringGrid1, 121);
  for (int row = 1; row <= 120; ++row) {
    port().setCell(Control::StringGrid1, 0, row, "Yes");
    port().setCell(Control::StringGrid1, 1, row, std::to_string(row));
  }
  auto* table = w<QTableWidget>(Control::StringGrid1);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                    table->visualItemRect(table->item(2, 1)).center());
  ASSERT_EQ(port().currentRow(Control::StringGrid1), 3);
  int moves = 0;
  QObject::connect(table, &QTableWidget::currentCellChanged, [&moves] { ++moves; });
  auto turn = [&](int notches) {
    const QPoint at = table->viewport()->rect().center();
    QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &wheel);
  };
  QScrollBar* bar = table->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  // Towards the user: further down the table; the current cell stays where
  // it was, out of sight.
  turn(-2);
  const int down = bar->value();
  EXPECT_GT(down, 0);
  EXPECT_GT(table->rowAt(0), 2);
  for (int notch = 0; notch < 60; ++notch) turn(-1);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(table->rowAt(table->viewport()->height() - 1), 119);
  for (int notch = 0; notch < 60; ++notch) turn(1);
  settle();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(port().currentRow(Control::StringGrid1), 3);
  EXPECT_EQ(table->currentColumn(), 1);
  EXPECT_EQ(table->selectedItems(), QList<QTableWidgetItem*>{table->item(2, 1)});
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(MainWindowTest, NoSettingsFileStartsWithClassicMirrorOneAndTheFormTexts) {
  open();
  EXPECT_EQ(dialogs->texts(), Names{});
  EXPECT_EQ(checkedMethod(), Names{"Vellumar1"});
  EXPECT_TRUE(checkedItem(Control::vizierFrance));
  EXPECT_EQ(state().settings.serverLoc, 1);
  EXPECT_EQ(checkedGrid(), Names{"Grid10x101"});
  EXPECT_EQ(checkedAperture(), Names{"ApertureAuto1"});
  EXPECT_EQ(text(Control::grnConstant), "0.93");
  EXPECT_EQ(text(Control::blueConstant), "0.88");
  EXPECT_EQ(magnitudeFields(), (Names{"16.0", "19.0", "50"}));

  // The SExtractor family starts with its defaults.
  trigger(Control::SExtractor1);
  EXPECT_EQ(magnitudeFields(), (Names{"14", "18", "2000"}));
}

TEST_F(MainWindowTest, StoredSExtractorStartsInItWithItsFamilyAndTheClassicMenusOff) {
  open("[Vellumar]\ncalibrationMethod=2\nMinMag2=15\n");
  EXPECT_EQ(checkedMethod(), Names{"SExtractor1"});
  EXPECT_EQ(text(Control::Label28), "Sum File");
  EXPECT_FALSE(menuEnabled(Control::PhotometryMethod1));
  EXPECT_FALSE(menuEnabled(Control::GridSize1));
  EXPECT_FALSE(menuEnabled(Control::ApertureSize1));
  EXPECT_EQ(text(Control::edMinMag), "15");
}

class StoredSettings;

// One stored file per row, with what the window shows after start-up.
struct StoredCase {
  const char* name;
  std::function<std::string(const ScratchFolder&)> settings;
  std::function<void(StoredSettings&)> expect;
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class StoredSettings : public MainWindowTest, public ::testing::WithParamInterface<StoredCase> {
 public:
  // What the rows read back.
  Names grid() { return checkedGrid(); }
  Names method() { return checkedMethod(); }
  bool menu(Control c) { return menuEnabled(c); }
  bool item(Control c) { return checkedItem(c); }
  CalibrationState& st() { return state(); }
  std::string shown(Control c) { return text(c); }
  std::filesystem::path programFile(const char* name) { return program.file(name); }
  // The process's working folder before start-up; put back after each row.
  const std::filesystem::path startFolder = std::filesystem::current_path();
  ~StoredSettings() override { std::filesystem::current_path(startFolder); }
};

TEST_P(StoredSettings, StartsAsTheStoredValueSays) {
  open(GetParam().settings(program));
  EXPECT_EQ(dialogs->texts(), Names{});
  GetParam().expect(*this);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeValues, StoredSettings,
    ::testing::Values(
        StoredCase{"GridSizeTwelveChecksNoItem",
                   [](const ScratchFolder&) { return "[Vellumar]\nGridSize=12\n"; },
                   [](StoredSettings& s) {
                     EXPECT_EQ(s.grid(), Names{});
                     EXPECT_EQ(s.st().settings.GridSize, 12);
                   }},
        StoredCase{"GridSizeNotANumberKeepsTenByTen",
                   [](const ScratchFolder&) { return "[Vellumar]\nGridSize=large\n"; },
                   [](StoredSettings& s) {
                     EXPECT_EQ(s.grid(), Names{"Grid10x101"});
                     EXPECT_EQ(s.st().settings.GridSize, 10);
                   }},
        StoredCase{"MethodFourChoosesNothing",
                   [](const ScratchFolder&) { return "[Vellumar]\ncalibrationMethod=4\n"; },
                   [](StoredSettings& s) {
                     EXPECT_EQ(s.method(), Names{"Vellumar1"});
                     EXPECT_EQ(s.st().settings.calibrationMethod, 0);
                   }},
        StoredCase{"MethodZeroChoosesNothing",
                   [](const ScratchFolder&) { return "[Vellumar]\ncalibrationMethod=0\n"; },
                   [](StoredSettings& s) {
                     EXPECT_EQ(s.method(), Names{"Vellumar1"});
                     EXPECT_EQ(s.st().settings.calibrationMethod, 0);
                   }},
        StoredCase{"StarCentersOnlyDisablesGridAndAperture",
                   [](const ScratchFolder&) { return "[Vellumar]\nPhotometricMethod=2\n"; },
                   [](StoredSettings& s) {
                     EXPECT_EQ(s.st().settings.PhotometricMethod, 2);
                     EXPECT_TRUE(s.item(Control::StarCentersOnly1));
                     EXPECT_FALSE(s.item(Control::UseLocalBackground1));
                     EXPECT_FALSE(s.menu(Control::GridSize1));
                     EXPECT_FALSE(s.menu(Control::ApertureSize1));
                     EXPECT_TRUE(s.menu(Control::PhotometryMethod1));
                   }},
        StoredCase{"VanishedLastPathIsIgnored",
                   [](const ScratchFolder& p) {
                     return "[Vellumar]\nlastPath=" + p.file("gone").string() + "/\n";
                   },
                   [](StoredSettings& s) {
                     EXPECT_EQ(std::filesystem::current_path(), s.startFolder);
                   }},
        StoredCase{"ExistingLastPathIsWhereTheDialogsOpen",
                   [](const ScratchFolder& p) {
                     std::filesystem::create_directory(p.file("images"));
                     return "[Vellumar]\nlastPath=" + p.file("images").string() + "/\n";
                   },
                   [](StoredSettings& s) {
                     EXPECT_EQ(std::filesystem::current_path(), s.programFile("images"));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ChangingTheMethodResetsTheColourWindow) {
  open();
  type(Control::bvMin, "0.5");
  type(Control::vrMax, "0.9");
  ASSERT_EQ(text(Control::bvMin), "0.5");
  trigger(Control::SExtractor2);
  EXPECT_EQ(text(Control::bvMin), "0.6");
  EXPECT_EQ(text(Control::bvMax), "0.7");
  EXPECT_EQ(text(Control::vrMin), "0.2");
  EXPECT_EQ(text(Control::vrMax), "0.6");
  type(Control::bvMax, "0.8");
  click(Control::Button1);
  EXPECT_EQ(text(Control::bvMax), "0.7");
}

TEST_F(MainWindowTest, ClassicToSExtractorAndBackRestoresTheClassicTexts) {
  open();
  type(Control::edMinMag, "13.5");
  type(Control::minStar, "80");
  trigger(Control::SExtractor1);
  type(Control::edMinMag, "12");
  trigger(Control::Vellumar1);
  EXPECT_EQ(magnitudeFields(), (Names{"13.5", "19.0", "80"}));
  EXPECT_EQ(checkedMethod(), Names{"Vellumar1"});
  EXPECT_EQ(text(Control::Label28), "WCS File");
  trigger(Control::SExtractor1);
  EXPECT_EQ(magnitudeFields(), (Names{"12", "18", "2000"}));
}

TEST_F(MainWindowTest, MenuChecksAreMovedByTheCommandNotToggledByTheClick) {
  open();
  // Choosing the item that is already checked keeps it checked.
  trigger(Control::Grid10x101);
  EXPECT_EQ(checkedGrid(), Names{"Grid10x101"});
  trigger(Control::Grid14x141);
  trigger(Control::Grid14x141);
  EXPECT_EQ(checkedGrid(), Names{"Grid14x141"});
  EXPECT_EQ(state().settings.GridSize, 14);
  trigger(Control::Aperture11x111);
  trigger(Control::Aperture11x111);
  EXPECT_EQ(checkedAperture(), Names{"Aperture11x111"});
  EXPECT_EQ(state().settings.ApertureSize, 5);
  trigger(Control::Vellumar1);
  EXPECT_EQ(checkedMethod(), Names{"Vellumar1"});
  trigger(Control::CambridgeUK1);
  trigger(Control::CambridgeUK1);
  EXPECT_TRUE(checkedItem(Control::CambridgeUK1));
  EXPECT_FALSE(checkedItem(Control::vizierFrance));
  EXPECT_EQ(state().catalogue.serverIndex, 4);
}

TEST_F(MainWindowTest, StayOnTopKeepsTheWindowAboveOthersUntilTurnedOff) {
  open();
  trigger(Control::TurnOn1);
  EXPECT_TRUE(win().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(checkedItem(Control::TurnOn1));
  EXPECT_FALSE(checkedItem(Control::TurnOff1));
  EXPECT_TRUE(win().isVisible());
  trigger(Control::TurnOff1);
  EXPECT_FALSE(win().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(checkedOf({Control::TurnOn1, Control::TurnOff1}), Names{"TurnOff1"});
}

// The dead-zone field left by Tab: one row per text typed.
struct DeadZoneCase {
  const char* name;
  const char* typed;
  std::optional<int> width;  // nothing: the message and the focus back
};

void PrintTo(const DeadZoneCase& c, std::ostream* out) { *out << c.name; }

class DeadZoneField : public MainWindowTest, public ::testing::WithParamInterface<DeadZoneCase> {};

TEST_P(DeadZoneField, LeavingItRoundsHalvesToEvenOrRefuses) {
  open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
  state().plate.deadZoneWidth = 205;
  type(Control::deadZone, GetParam().typed);
  QTest::keyClick(w<QLineEdit>(Control::deadZone), Qt::Key_Tab);
  settle();
  if (GetParam().width) {
    EXPECT_EQ(dialogs->texts(), Names{});
    EXPECT_EQ(state().plate.deadZoneWidth, *GetParam().width);
    EXPECT_NE(win().focusWidget(), w<QLineEdit>(Control::deadZone));
  } else {
    EXPECT_EQ(dialogs->texts(), Names{"Dead Zone is not a number"});
    EXPECT_EQ(state().plate.deadZoneWidth, 205);
    EXPECT_EQ(win().focusWidget(), w<QLineEdit>(Control::deadZone));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, DeadZoneField,
                         ::testing::Values(DeadZoneCase{"HalfToEvenDown", "12.5", 12},
                                           DeadZoneCase{"HalfToEvenUp", "13.5", 14},
                                           DeadZoneCase{"NotANumber", "abc", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, CommandLineParametersAreShownInOrderOnceTheWindowShows) {
  open(std::nullopt, {"red.fit", "--verbose"});
  EXPECT_EQ(dialogs->texts(), (Names{"Running with input param... red.fit",
                                     "Running with input param... --verbose"}));
  EXPECT_EQ(dialogs->shownOverVisibleWindow(), (std::vector<bool>{true, true}));
}

TEST_F(MainWindowTest, EscCancelsWhicheverLongOperationShowsItsPanel) {
  open();
  QTest::keyClick(&win(), Qt::Key_Escape);
  EXPECT_FALSE(state().run.sexCancel);
  EXPECT_FALSE(state().run.downloadCancel);

  port().setVisible(Control::progressPanel, true);
  QTest::keyClick(w<QLineEdit>(Control::edMinMag), Qt::Key_Escape);
  EXPECT_TRUE(state().run.sexCancel);
  EXPECT_FALSE(state().run.downloadCancel);
  port().setVisible(Control::progressPanel, false);

  port().setVisible(Control::ftpPanel, true);
  port().setAnimating(Control::Animate, true);
  QTest::keyClick(&win(), Qt::Key_Escape);
  EXPECT_TRUE(state().run.downloadCancel);
}

TEST_F(MainWindowTest, DownloadAnimationLoopsThroughItsFramesWhileItRuns) {
  open();
  auto* animation = w<ui::DownloadAnimation>(Control::Animate);
  EXPECT_FALSE(port().animating(Control::Animate));
  port().setAnimating(Control::Animate, true);
  EXPECT_TRUE(animation->animating());
  EXPECT_EQ(animation->frame(), 0);
  QTest::qWait(ui::DownloadAnimation::frameMilliseconds * 3 + 30);
  EXPECT_GT(animation->frame(), 0);
  port().setAnimating(Control::Animate, false);
  EXPECT_EQ(animation->frame(), ui::DownloadAnimation::frameCount - 1);
}

TEST_F(MainWindowTest, OnlyWebPagesAndMailMessagesGoToTheDefaultHandler) {
  open();
  UrlCatcher catcher({"http", "https", "mailto", "file", "javascript", "ssh"});
  for (const char* address : {"http://127.0.0.1/Vellumar/vellumar2.htm", "HTTPS://127.0.0.1/x",
                              "mailto:support@example.org?subject=Vellumar...", "file:///etc/passwd",
                              "/usr/bin/xterm", "javascript:alert(1)", "ssh://host/", "not an address"})
    port().openInDefaultHandler(address);
  EXPECT_EQ(catcher.opened, (Names{"http://127.0.0.1/Vellumar/vellumar2.htm", "https://127.0.0.1/x",
                                   "mailto:support@example.org?subject=Vellumar..."}));
}

TEST_F(MainWindowTest, ManualOpensTheCalculatorAndItsExitGivesTheWindowBack) {
  open();
  trigger(Control::Manual1);
  settle();
  EXPECT_FALSE(win().isEnabled());
  QWidget* calculator = port().object(Control::Form6) ? qobject_cast<QWidget*>(port().object(Control::Form6)) : nullptr;
  ASSERT_NE(calculator, nullptr);
  EXPECT_TRUE(calculator->isVisible());
  EXPECT_EQ(calculator->windowTitle(), "Manual Color Calibration");
  EXPECT_FALSE(checkedItem(Control::Manual1));
  QTest::mouseClick(w<QPushButton>(Control::Form6_Button2), Qt::LeftButton);
  EXPECT_TRUE(win().isEnabled());
  EXPECT_FALSE(calculator->isVisible());
}

TEST_F(MainWindowTest, CalculatorComputesWhatIsTypedIntoItsTable) {
  open();
  trigger(Control::Manual1);
  auto* grid = qobject_cast<QTableWidget*>(port().object(Control::StringGrid2));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columnCount(), 5);
  EXPECT_EQ(port().cell(Control::StringGrid2, 4, 0), "  Blue_F");
  for (int row = 0; row < 2; ++row) {
    grid->setItem(row, 0, new QTableWidgetItem("1000"));
    grid->setItem(row, 1, new QTableWidgetItem("800"));
    grid->setItem(row, 2, new QTableWidgetItem("500"));
  }
  QTest::mouseClick(w<QPushButton>(Control::Form6_Button1), Qt::LeftButton);
  EXPECT_EQ(grid->item(1, 3)->text(), "1.250");
  EXPECT_EQ(grid->item(1, 4)->text(), "2.000");
  EXPECT_EQ(port().text(Control::Form6_Label1), "1.250");
  EXPECT_EQ(port().text(Control::Form6_Label2), "2.000");
  QTest::mouseClick(w<QPushButton>(Control::Form6_Button3), Qt::LeftButton);
  EXPECT_EQ(port().cell(Control::StringGrid2, 0, 1), "");
  EXPECT_EQ(port().text(Control::Form6_Label1), "");
}

TEST_F(MainWindowTest, ClosingDeletesTheTemporaryFilesAndWritesTheKeysInOrder) {
  writeFile(settingsFile(),
            "; my own notes\n"
            "[Display]\n"
            "theme=dark\n"
            "[Vellumar]\n"
            "serverAddress2=http://127.0.0.1:1/viz-bin/asu-tsv?\n"
            "myOwnKey=untouched\n");
  for (const char* name : {"wcs_temp_vell.FIT", "bFlux_temp_vell.FIT", "green_temp_Vell.FIT"})
    writeFile(program.file(name), "SIMPLE");
  writeFile(program.file("my_image.FIT"), "SIMPLE");
  open();
  trigger(Control::SExtractor2);
  click(Control::Button10);
  trigger(Control::HiloHawaii1);
  // The Server menu's check, on from the start, turned off by its click.
  ASSERT_TRUE(checkedItem(Control::TryOtherMirrors1));
  trigger(Control::TryOtherMirrors1);
  EXPECT_FALSE(checkedItem(Control::TryOtherMirrors1));
  type(Control::grnConstant, "0.92");
  ASSERT_TRUE(win().close());

  for (const char* name : temporaryFileNames)
    EXPECT_FALSE(std::filesystem::exists(program.file(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(program.file("my_image.FIT")));
  EXPECT_EQ(readFile(settingsFile()),
            "; my own notes\n"
            "[Display]\n"
            "theme=dark\n"
            "[Vellumar]\n"
            "serverAddress2=http://127.0.0.1:1/viz-bin/asu-tsv?\n"
            "myOwnKey=untouched\n"
            "PhotometricMethod=1\n"
            "calibrationMethod=3\n"
            "serverLoc=8\n"
            "GridSize=10\n"
            "ApertureSize=0\n"
            "MinMag=16.0\n"
            "MaxMag=19.0\n"
            "MinStarVal=50\n"
            "MinMag2=14\n"
            "MaxMag2=18\n"
            "MinStarVal2=2000\n"
            "greenNomadConstant=0.92\n"
            "blueNomadConstant=0.88\n"
            "tryOtherMirrors=0\n");
}

// A settings file the user may not write stays as it is when the window
// closes, and the box says so; one that may be written gets rid of the
// fresh files of saves killed half way, once they are surely not a save in
// progress.
TEST_F(MainWindowTest, ClosingLeavesAReadOnlySettingsFileAsItIsWithAMessage) {
  const std::string stored = "[Vellumar]\ncalibrationMethod=2\n";
  open(stored);
  ASSERT_EQ(::chmod(settingsFile().c_str(), 0444), 0);
  trigger(Control::Vellumar1);
  ASSERT_TRUE(win().close());
  EXPECT_EQ(dialogs->texts(), Names{"The settings file \"" + settingsFile().string() +
                                    "\" may not be written: the settings are not saved, and the file is left as it is."});
  EXPECT_EQ(readFile(settingsFile()), stored);
  EXPECT_EQ(std::filesystem::status(settingsFile()).permissions(), std::filesystem::perms(0444));
}

TEST_F(MainWindowTest, ClosingRemovesTheFreshFilesOfKilledSavesThatGrewOldMeanwhile) {
  const std::filesystem::path leftover = program.file("VellNOMAD.ini.tmp-4242-0");
  writeFile(leftover, "[Vellumar]\n");
  open("[Vellumar]\n");
  // Young at start-up: it might be another window's save in progress.
  ASSERT_TRUE(std::filesystem::exists(leftover));
  std::filesystem::last_write_time(leftover, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
  ASSERT_TRUE(win().close());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_NE(readFile(settingsFile()).find("calibrationMethod=1\n"), std::string::npos);
}

}  // namespace
}  // namespace vellumar::testing
