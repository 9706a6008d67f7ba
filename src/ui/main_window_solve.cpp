// The main window's plate solve: File -> "Solve Plate…" opens the dialog,
// whose "Solve" runs the solve with the progress panel up; a yes to the
// question on an image without a usable plate solution opens it too.
#include <QGroupBox>

#include "run/plate_solving.h"
#include "run/solve_settings.h"
#include "ui/main_window.h"
#include "ui/solve_dialog.h"

namespace vellumar::ui {

void MainWindow::buildSolveControls(QGroupBox* panel) {
  buildSolvePanel(ui_, panel);
  solveDialog_ = new SolveDialog(ui_, this);
  solveDialog_->accepting = [this] {
    return checkTypedHints(ui_) && takeSolveSettingsFields(state_.solving, ui_);
  };
}

void MainWindow::solvePlate() {
  if (state_.run.runInProgress || solveDialog_->isVisible()) return;
  const std::string subject = solveSubjectText(state_.images, state_.solving, ui_);
  // Nothing to solve: the command says what to choose.
  if (subject.empty()) {
    solvePlateOfChosenImages(state_.run, state_.reuse, state_.images, state_.pixels, state_.plate,
                             state_.solving, state_.folders, state_.measuring, ui_);
    return;
  }
  ui_.setText(Control::solveHeaderHints, subject);
  fillSolveSettingsFields(state_.solving, ui_);
  const int answer = solveDialog_->exec();
  // The window has the keyboard again: Esc reaches the panel's Cancel.
  activateWindow();
  if (answer != QDialog::Accepted) {
    state_.solving.asked.reset();
    return;
  }
  solvePlateOfChosenImages(state_.run, state_.reuse, state_.images, state_.pixels, state_.plate,
                           state_.solving, state_.folders, state_.measuring, ui_);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

void MainWindow::solveAskedPlate() {
  if (state_.solving.asked) solvePlate();
}

}  // namespace vellumar::ui
