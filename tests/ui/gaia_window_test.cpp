// The Catalogue menu in the window, and a whole calibration with Gaia DR3
// chosen: the four files chosen by double-clicks, "Calibrate Image" clicked,
// the Gaia answer served by the loopback server's TAP endpoint; then the
// table, the factor plot, the star map and the star table's file.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <sstream>

#include "ui/factor_plot.h"
#include "ui/star_map.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

// Window tests on a generated star field whose Gaia answer can be served back to the program. Menu
// choices go through the real actions, and results are read from the widgets the user sees.
class GaiaWindow : public FieldWindowFixture {
 protected:
  // Asks for the field's Gaia answer as well, since the calibration test reads field.gaiaAnswer
  // and serves it; the other options keep their defaults.
  synthetic::FieldOptions fieldOptions() const override {
    synthetic::FieldOptions o;
    o.gaiaAnswer = true;
    return o;
  }
  // Events are settled before returning, so that checks made straight after a choice see its
  // effects.
  void chooseFromMenu(Control item) {
    w<QAction>(item)->trigger();
    settle();
  }
  bool checked(Control item) { return w<QAction>(item)->isChecked(); }
  // The NOMAD panel holds its two constants below its title, and its button
  // lies between it and "Calibrate Image".
  void expectNomadPanelInPlace() {
    auto* panel = w<QGroupBox>(Control::gbPanel);
    for (Control c : {Control::grnConstant, Control::blueConstant}) {
      // geometry() is in the parent's coordinates and rect() starts at 0,0, so the two compare
      // only while the fields are direct children of the panel.
      const QRect field = w<QLineEdit>(c)->geometry();
      EXPECT_TRUE(panel->rect().contains(field)) << controlName(c);
    }
    const QRect button = w<QPushButton>(Control::nomadBtn)->geometry();
    // QRect::bottom() is the last row inside the rectangle: a panel with top 10 and height 20 ends
    // at 29, so a button starting at 30 passes and one at 29 overlaps.
    EXPECT_GT(button.top(), panel->geometry().bottom());
    EXPECT_LT(button.bottom(), w<QPushButton>(Control::Button3)->geometry().top());
  }
};

TEST_F(GaiaWindow, TheCatalogueMenuChoosesAndTheNomadPanelSaysItIsNomadsOnly) {
  auto* menu = w<QMenu>(Control::Catalogue1);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0], w<QAction>(Control::NomadCatalogue1));
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "NOMAD");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Gaia DR3 synthetic photometry");
  EXPECT_TRUE(checked(Control::NomadCatalogue1));
  EXPECT_FALSE(checked(Control::GaiaCatalogue1));
  // Every menu has its place on the bar, none behind its overflow arrow.
  QMenuBar* bar = win().menuBar();
  for (QAction* entry : bar->actions()) {
    if (entry->isVisible()) {
      // right() is the last pixel column inside the entry, hence the - 1: a bar 600 pixels wide
      // ends at column 599.
      EXPECT_LE(bar->actionGeometry(entry).right(), bar->width() - 1) << entry->text().toStdString();
    }
  }
  // Taken while NOMAD is chosen and compared after the trip to Gaia and back, so a panel that grew
  // for the longer title must return to its height.
  const int panelHeight = w<QGroupBox>(Control::gbPanel)->height();
  for (Control c : {Control::grnConstant, Control::blueConstant, Control::nomadBtn})
    EXPECT_TRUE(w<QWidget>(c)->toolTip().contains("NOMAD data only")) << controlName(c);

  chooseFromMenu(Control::GaiaCatalogue1);
  EXPECT_TRUE(checked(Control::GaiaCatalogue1));
  EXPECT_FALSE(checked(Control::NomadCatalogue1));
  EXPECT_EQ(win().windowTitle().toStdString(), "Vellumar - Gaia DR3 Data - Version 1.0");
  EXPECT_EQ(w<QGroupBox>(Control::bvPanel)->title().toStdString(), "Using Gaia DR3 Data");
  EXPECT_EQ(w<QGroupBox>(Control::gbPanel)->title().toStdString(),
            "NOMAD Green && Blue Adjustment Constants: for NOMAD only");
  for (Control c : {Control::grnConstant, Control::blueConstant, Control::nomadBtn})
    EXPECT_FALSE(w<QWidget>(c)->isEnabled()) << controlName(c);
  expectNomadPanelInPlace();
  // Choosing the checked item again keeps it checked.
  chooseFromMenu(Control::GaiaCatalogue1);
  EXPECT_TRUE(checked(Control::GaiaCatalogue1));

  chooseFromMenu(Control::NomadCatalogue1);
  EXPECT_TRUE(checked(Control::NomadCatalogue1));
  EXPECT_FALSE(checked(Control::GaiaCatalogue1));
  EXPECT_EQ(win().windowTitle().toStdString(), "Vellumar - NOMAD Data Only - Version 1.0");
  EXPECT_EQ(w<QGroupBox>(Control::gbPanel)->title().toStdString(),
            "NOMAD Green && Blue Adjustment Constants");
  EXPECT_EQ(w<QGroupBox>(Control::gbPanel)->height(), panelHeight);
  EXPECT_TRUE(w<QLineEdit>(Control::grnConstant)->isEnabled());
  expectNomadPanelInPlace();

  // Closing keeps the choice; the next window starts with it.
  chooseFromMenu(Control::GaiaCatalogue1);
  win().close();
  // The leading newline ties the key to the start of a line, and the closing one makes it the last
  // line of the file. The same text is then handed to open() as the next session's settings.
  EXPECT_TRUE(readFile(settingsFile()).ends_with("\ncatalogue=gaia\n"));
  open(readFile(settingsFile()));
  EXPECT_TRUE(checked(Control::GaiaCatalogue1));
  EXPECT_EQ(w<QGroupBox>(Control::gbPanel)->title().toStdString(),
            "NOMAD Green && Blue Adjustment Constants: for NOMAD only");
  expectNomadPanelInPlace();
}

TEST_F(GaiaWindow, AGaiaCalibrationShowsItsTablePlotAndMapAndItsTableFileNamesIt) {
  server.reply(readFile(field.gaiaAnswer));
  // The list is replaced, not extended, so the loopback server is the one service in it. It has to
  // be set before calibrateField() runs.
  state().addresses.gaiaTapServices = {{server.baseUrl() + "/tap", "", ""}};
  chooseFromMenu(Control::GaiaCatalogue1);
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  ASSERT_EQ(server.requestCount(), 1u);
  // rfind() with position 0 can match only at the very start, so a result of 0 means the target
  // begins with this text, and npos means it does not.
  EXPECT_EQ(server.requests()[0].target.rfind("/tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=", 0),
            0u);

  // The measured factors, without the NOMAD constants, and the catalogue.
  EXPECT_NEAR(shown(Control::gFact), field.trueGreen, 0.01 * field.trueGreen);
  // One percent of the true factor: a true 0.80 accepts 0.792 to 0.808.
  EXPECT_NEAR(shown(Control::bFact), field.trueBlue, 0.01 * field.trueBlue);
  EXPECT_EQ(w<QLabel>(Control::catalogueLabel)->text().toStdString(), "Catalogue: Gaia DR3");
  EXPECT_FALSE(w<QPushButton>(Control::nomadBtn)->isEnabled());
  int rows = 0;
  for (int r = 1; r < port().rowCount(Control::StringGrid1); ++r)
    rows += port().cell(Control::StringGrid1, 0, r) == "Yes";
  // A floor for the comparisons below, which would also hold if no star at all were used.
  EXPECT_GE(rows, 100);
  EXPECT_EQ(port().text(Control::starsUsed), std::to_string(rows) + " star(s) used.");

  ui::FactorPlotWindow* plot = win().factorPlot();
  ASSERT_TRUE(plot->isVisible());
  const std::string line = plot->resultLine()->text().toStdString();
  // Both numbers are the count of "Yes" rows, so the plot must have kept each star the table uses.
  EXPECT_TRUE(line.ends_with(std::to_string(rows) + " of " + std::to_string(rows) +
                             " stars   Vellumar Classic   Gaia DR3"))
      << line;

  chooseFromMenu(Control::StarMap1);
  ui::StarMapWindow* map = win().starMap();
  ASSERT_TRUE(map->isVisible());
  int used = 0;
  for (const MapStar& mark : map->view()->stars()) used += mark.mark == StarMark::used;
  // The map carries a mark for each catalogue star, used or not; only those marked used have to
  // agree with the table.
  EXPECT_EQ(map->view()->stars().size(), state().catalogue.catalogStars.size());
  EXPECT_EQ(used, rows);
  saveScreenshot(win(), "gaia-window.png");

  ScratchFolder out;
  chosen.push_back({out.file("stars.csv").string()});
  chooseFromMenu(Control::SaveStarTable1);
  std::istringstream csv(readFile(out.file("stars.csv")));
  std::string header, row;
  std::getline(csv, header);
  EXPECT_TRUE(header.ends_with(",aperture,catalogue")) << header;
  int named = 0;
  while (std::getline(csv, row)) named += row.ends_with(",Gaia DR3");
  // Rows with another ending are passed over by the count, so this compares the rows naming Gaia
  // DR3 with the stars used, whatever else the table holds.
  EXPECT_EQ(named, rows);
}

}  // namespace
}  // namespace vellumar::testing
