// The main window's two working windows: the header viewer Form3 (a FITS
// header or the last catalogue answer in a fixed-pitch memo) and the manual
// colour calculator Form6. Each is centred over the main window whenever it
// is shown.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTableWidget;

namespace vellumar {
struct CalibrationState;
}

namespace vellumar::ui {

class QtUi;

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

// Places `window` at the centre of `over`: left = over's left + (over's width
// - own width) / 2, top likewise, integer division.
void centreOver(QWidget* window, const QWidget* over);

}  // namespace vellumar::ui
