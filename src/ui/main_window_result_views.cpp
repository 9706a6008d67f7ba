// What the main window shows of a result beside itself: the factor plot and
// the star map, redrawn after every command while they are up.
#include "ui/main_window.h"

#include <QTableWidget>
#include <QTimer>
#include <exception>

#include "calibration/factor_plot_data.h"
#include "run/plate_solving.h"
#include "run/result_commands.h"
#include "run/sky_orientation.h"
#include "run/star_map_picture.h"
#include "run/table_stars.h"
#include "selection/image_selection.h"
#include "ui/factor_plot.h"
#include "ui/star_map.h"

namespace vellumar::ui {

void MainWindow::afterCommand() {
  if (closing_) return;
  showResultCommands(state_.results, ui_);
  showPlateSolutionCommand(state_.folders, state_.images, ui_);
  // A run lets window messages run (a click on Cancel comes here); the
  // views wait for its result.
  if (state_.run.runInProgress) return;
  // A yes to the question on an image without a usable plate solution.
  if (state_.solving.asked) QTimer::singleShot(0, this, [this] { handle([this] { solveAskedPlate(); }); });
  try {
    if (factorPlot_->isVisible()) factorPlot_->draw(factorPlotData(state_.catalogue, state_.results, ui_));
    if (starMap_->isVisible()) refreshStarMap(false);
  } catch (const std::exception& e) {
    ui_.showMessage(e.what());
  }
}

void MainWindow::showFactorPlot() {
  factorPlot_->draw(factorPlotData(state_.catalogue, state_.results, ui_));
  if (!factorPlot_->isVisible()) {
    // Beside the main window, which keeps the keyboard (a window manager
    // may activate a new window all the same).
    bool active = isActiveWindow();
    factorPlot_->show();
    if (active) activateWindow();
  }
}

void MainWindow::showStarMap() {
  refreshStarMap(true);
  starMap_->show();
  starMap_->raise();
}

void MainWindow::refreshStarMap(bool newPicture) {
  // The picture is read from the files again only when the files, the
  // factors or the method changed; the marks follow every command.
  std::string key = fileSetKey(ui_) + "|" + ui_.text(Control::rFact) + ui_.text(Control::gFact) +
                    ui_.text(Control::bFact) + "|" + ui_.text(Control::Label33);
  // A picture read again that came out the same keeps the user's zoom.
  bool pictureChanged = false;
  if (newPicture || key != starMapPictureKey_) {
    const QSize limit = starMapPictureLimit(this);
    MapPicture fresh =
        starMapPicture(state_.images, state_.plate, state_.measurements, ui_, limit.width(), limit.height());
    pictureChanged = fresh.width != starMapPicture_.width || fresh.height != starMapPicture_.height ||
                     fresh.step != starMapPicture_.step || fresh.rgb != starMapPicture_.rgb;
    starMapPicture_ = std::move(fresh);
    starMapPictureKey_ = key;
  }
  starMap_->setContent(starMapPicture_, pictureChanged,
                       starMapStars(state_.catalogue, state_.measurements, ui_), state_.plate.deadZoneWidth,
                       skyOrientation(state_.settings, state_.images, state_.plate, ui_));
  auto* table = widget<QTableWidget>(Control::StringGrid1);
  if (table->currentRow() >= 0) starMap_->showRow(table->currentRow() + 1);
}

}  // namespace vellumar::ui
