// The main window Form1: every input field, the star table, the results, the
// menus and the four hidden panels, each widget named as its control. The
// window owns the calibration state and the Ui port over its widgets, and
// binds each control's events to the operations in one table (bindCommands);
// the logic lives in the operations, not here.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/calibration_state.h"
#include "core/program_folders.h"
#include "run/notices.h"
#include "run/star_map_picture.h"
#include "run/startup.h"
#include "ui/qt_ui.h"

class QTableWidget;
class QLineEdit;
class QGroupBox;

namespace vellumar::ui {

class ClientArea;
class FieldPrompts;
class HeaderViewer;
class ManualCalculator;
class CreditsWindow;
class AboutWindow;
class DisclaimerWindow;
class FactorPlotWindow;
class StarMapWindow;
class SolveDialog;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The client area the controls are laid out in, at the window's default
  // (and smallest) size.
  static constexpr int clientWidth = 637;
  static constexpr int clientHeight = 463;

  // Builds the window and its widgets with their initial texts; nothing of
  // the start-up runs yet. `programFolder` holds the settings file and the
  // program's working files, `shippedFolder` the files the program ships.
  MainWindow(const std::filesystem::path& programFolder, const std::filesystem::path& shippedFolder);
  // The same over the program's folders: the settings file in
  // folders.settings, the working files in folders.work.
  explicit MainWindow(const ProgramFolders& folders);
  ~MainWindow() override;

  // The start-up (startUp): settings read, start values, the window shown,
  // then one message per command-line parameter.
  bool start(const StartupOptions& options);

  // The notices' fetch beside the window has not yet delivered both answers.
  bool noticesPending() const { return noticesPending_; }

  CalibrationState& state() { return state_; }
  QtUi& port() { return ui_; }
  // The widget of a control (nullptr when it has none).
  template <class T>
  T* widget(Control control) const {
    return qobject_cast<T*>(ui_.object(control));
  }
  // The factor plot and the star map (windows of their own, hidden until
  // their ViewFiles items or a calibration show them).
  FactorPlotWindow* factorPlot() const { return factorPlot_; }
  StarMapWindow* starMap() const { return starMap_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildMenus();
  void buildPanels();
  // The NOMAD adjustment panel as tall as its title needs, and the button
  // below it.
  void placeNomadPanel();
  // How the controls follow a window larger than the default: the file
  // fields grow wider, the right-hand column moves with the right edge, the
  // star table grows both ways (its columns sharing the extra width), the
  // progress and download panels stay centred.
  void followTheWindow();
  // The window's control -> command table: every control's event bound to
  // the command it runs, here and nowhere else.
  void bindCommands();
  // Runs a command; an error escaping it is shown with its own text, the
  // application's general error report.
  void handle(const std::function<void()>& command);
  void calibrate();
  // File -> "Solve Plate…": the dialog, then the solve; also after a yes to
  // the question on an image without a usable plate solution, once the
  // field's command is done (main_window_solve.cpp).
  void solvePlate();
  void solveAskedPlate();
  // The solve's dialog and panel, made with the other panels.
  void buildSolveControls(QGroupBox* panel);
  // The path typed into a file field, taken as chosen (once per typing); a
  // field whose prompt the user took away and left empty shows it again.
  void takeTypedFile(Control field);
  void applyStayOnTop();
  // The notices fetched beside the window; each answer is shown on the
  // window's thread when it arrives.
  void startNoticeFetch();
  void noticeArrived(NoticeFetch::Notice notice, const NoticeAnswer& answer);
  // After every command: the result commands enabled as the result allows,
  // the factor plot and the star map redrawn when they are shown.
  void afterCommand();
  void showFactorPlot();
  void showStarMap();
  void refreshStarMap(bool newPicture);

  CalibrationState state_;
  QtUi ui_;
  ClientArea* client_ = nullptr;
  FieldPrompts* prompts_ = nullptr;
  HeaderViewer* headerViewer_ = nullptr;
  ManualCalculator* calculator_ = nullptr;
  CreditsWindow* credits_ = nullptr;
  AboutWindow* about_ = nullptr;
  DisclaimerWindow* disclaimer_ = nullptr;
  std::unique_ptr<NoticeFetch> notices_;
  bool noticesPending_ = false;
  FactorPlotWindow* factorPlot_ = nullptr;
  StarMapWindow* starMap_ = nullptr;
  SolveDialog* solveDialog_ = nullptr;
  // What the star map's picture was made from (files, factors, method), so
  // that it is read again only when that changes.
  std::string starMapPictureKey_;
  MapPicture starMapPicture_;
  bool closing_ = false;
  bool closeAfterRun_ = false;
  // Filled by bindCommands, run by eventFilter: the commands of a
  // double-click on a field or a label, and of the focus leaving a field.
  std::map<QObject*, std::function<void()>> doubleClickCommands_;
  std::map<QObject*, std::function<void()>> focusLeftCommands_;
};

}  // namespace vellumar::ui
