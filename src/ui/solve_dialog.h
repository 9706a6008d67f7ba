// The plate solve's two windows of the main window: the dialog of File ->
// "Solve Plate…" (what is solved and what its header gives, the two
// optional hints, the index folder and the time limit) and the progress
// panel shown over the main window while a solve runs (its hints, one line
// a stage, Cancel, which Esc also presses).
#pragma once

#include <QDialog>
#include <functional>

class QGroupBox;

namespace vellumar::ui {

class QtUi;

// solveDialog: binds Control::solveDialog (its caption), solveHeaderHints,
// solveNear, solveScale, solveIndex and solveTime. "Solve" accepts it only
// when `accepting` (set by the window: the typed fields checked, their
// messages shown in front of the dialog) gives true; "Cancel", Esc and the
// close box reject it.
class SolveDialog : public QDialog {
  Q_OBJECT
 public:
  SolveDialog(QtUi& ui, QWidget* owner);
  std::function<bool()> accepting;

 private:
  QtUi& ui_;
};

// Fills the progress panel `panel` (bound to Control::solvePanel by the
// window): solveHints above, solveStages (a read-only list of lines), the
// line "Press Esc to Cancel" and the button solveCancel.
void buildSolvePanel(QtUi& ui, QGroupBox* panel);

}  // namespace vellumar::ui
