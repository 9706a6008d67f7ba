// The main window's two working windows: the header viewer Form3 (a FITS
// header or the last catalogue answer in a fixed-pitch memo; Esc closes it)
// and the manual colour calculator Form6. Each is centred over the main
// window whenever it is shown.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTableWidget;

namespace vellumar::ui {

class QtUi;

// Form3: binds Control::Form3 (its caption the file shown) and Form3_Memo1,
// a read-only, unwrapped memo in the system's fixed-pitch font that fills
// the window. Closing it runs closeHeaderViewer (run/viewers.h).
class HeaderViewer : public QWidget {
  Q_OBJECT
 public:
  HeaderViewer(QtUi& ui, QWidget* centreOver);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QtUi& ui_;
  QWidget* centreOver_;
};

// Form6: binds Control::Form6, the grid StringGrid2 (red, green and blue
// fluxes in, factors out), the labels Form6_Label1 (green) and Form6_Label2
// (blue), and the buttons "Compute Grid" (xcomputeGrid), "Clear Grid"
// (clearManualGrid) and "Exit" (run/manual_calculator.h). Exit and closing
// enable the main window (Form1) again; an error of a button's command is
// shown with its own text, in front of the calculator.
class ManualCalculator : public QWidget {
  Q_OBJECT
 public:
  ManualCalculator(QtUi& ui, QWidget* centreOver);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void leave();
  QtUi& ui_;
  QWidget* centreOver_;
};

// Esc closes `window` (its close event runs), as it closes a dialog.
void closeOnEscape(QWidget* window);

// Places `window` at the centre of `over`: left = over's left + (over's width
// - own width) / 2, top likewise, integer division.
void centreOver(QWidget* window, const QWidget* over);

}  // namespace vellumar::ui
