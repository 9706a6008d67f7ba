// The main window: its construction, the control -> command table
// (bindCommands) and the commands that belong to the window itself (the run
// with its plot, stay-on-top, the start-up, the notices and closing). The
// widgets' places are in main_window_layout.cpp, the event filter in
// main_window_events.cpp, the plot and the map in
// main_window_result_views.cpp.
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <exception>

#include "calibration/nomad_adjustment.h"
#include "calibration/outlier_removal.h"
#include "calibration/star_table_interaction.h"
#include "catalogue/server_menu.h"
#include "core/control_defaults.h"
#include "core/errors.h"
#include "run/calibrated_images.h"
#include "run/calibration_run.h"
#include "run/catalogue_choice.h"
#include "run/notices.h"
#include "run/plate_solving.h"
#include "run/result_commands.h"
#include "run/settings_file.h"
#include "run/star_table_file.h"
#include "run/viewers.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"
#include "sextractor/sextractor_run.h"
#include "ui/client_area.h"
#include "ui/factor_plot.h"
#include "ui/field_prompts.h"
#include "ui/info_windows.h"
#include "ui/secondary_windows.h"
#include "ui/star_map.h"

namespace vellumar::ui {

namespace {

// bindEvents() and eventFilter() both walk this list, so a field added here gets the double-click
// filter, Enter and the check on leaving; its double-click command still has to be named in
// eventFilter().
const Control fileFields[] = {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5};

}  // namespace

MainWindow::MainWindow(const std::filesystem::path& programFolder,
                       const std::filesystem::path& shippedFolder)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(this) {
  state_.folders.programFolder = programFolder;
  state_.folders.shippedFolder = shippedFolder;
  ui_.bind(Control::Form1, this);

  QFont small = font();
  small.setPixelSize(11);
  setFont(small);

  client_ = new ClientArea(QSize(clientWidth, clientHeight), this);
  setCentralWidget(client_);

  buildMenus();
  buildControls();
  buildPanels();
  headerViewer_ = new HeaderViewer(ui_, this);
  calculator_ = new ManualCalculator(ui_, this);
  // The credits, about and disclaimer windows, hidden until their menu
  // items show them.
  credits_ = new CreditsWindow(ui_, state_.addresses, this);
  about_ = new AboutWindow(ui_, state_.addresses, this);
  disclaimer_ = new DisclaimerWindow(ui_, this);
  factorPlot_ = new FactorPlotWindow(ui_, this);
  starMap_ = new StarMapWindow(
      ui_,
      [this](int row) {
        QStringList cells;
        for (int c = 0; c < ui_.columnCount(Control::StringGrid1); ++c)
          cells << QString::fromStdString(ui_.cell(Control::StringGrid1, c, row)).trimmed();
        return cells.join("  ");
      },
      this);
  for (int i = 0; i < controlCount; ++i) {
    Control c = static_cast<Control>(i);
    if (c == Control::Form3 || c == Control::Form6 || c == Control::Form3_Memo1 ||
        c == Control::StringGrid2 || controlName(c).starts_with("Form6_"))
      continue;  // the secondary windows set their own
    ui_.applyDefault(c);
  }
  placeNomadPanel();
  followTheWindow();
  // The file fields' prompt goes when the user starts typing into them.
  prompts_ = new FieldPrompts(this);
  for (Control c : fileFields) prompts_->watch(widget<QLineEdit>(c), QString::fromStdString(controlDefault(c).text));
  bindCommands();

  // The default size, which is also the smallest: a larger window gives the
  // star table more rows.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

MainWindow::MainWindow(const ProgramFolders& folders) : MainWindow(folders.work, folders.shipped) {
  state_.folders.settingsFolder = folders.settings;
}

MainWindow::~MainWindow() {
  notices_.reset();
  delete headerViewer_;
  delete calculator_;
  delete credits_;
  delete about_;
  delete disclaimer_;
  delete factorPlot_;
  delete starMap_;
}
void MainWindow::handle(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ui_.setBusyCursor(false);
    ui_.showMessage(e.what());
  }
  afterCommand();
}

// --- the window's control -> command table ---
//
// The one place where a control of the main window and its panels meets the
// command it runs: each button's click, menu item's trigger, field's
// double-click, Enter, edit or exit, and the star table's double-clicks. The
// commands are named for what they do; the controls keep their names.
void MainWindow::bindCommands() {
  auto onClick = [this](Control c, std::function<void()> command) {
    connect(widget<QPushButton>(c), &QPushButton::clicked, this,
            [this, command] { handle(command); });
  };
  auto onAction = [this](Control c, std::function<void()> command) {
    connect(widget<QAction>(c), &QAction::triggered, this, [this, command] { handle(command); });
  };
  // A double-click on a field or a label (eventFilter runs it through
  // handle); an empty command swallows the double-click.
  auto onDoubleClick = [this](Control c, std::function<void()> command) {
    ui_.object(c)->installEventFilter(this);
    doubleClickCommands_[ui_.object(c)] = std::move(command);
  };
  // The focus leaving a field for another control of this window
  // (eventFilter).
  auto onFocusLeft = [this](Control c, std::function<void()> command) {
    ui_.object(c)->installEventFilter(this);
    focusLeftCommands_[ui_.object(c)] = std::move(command);
  };
  CalibrationState& s = state_;
  QtUi& u = ui_;

  // Buttons.
  onClick(Control::Button3, [this] { calibrate(); });
  onClick(Control::Button7, [&s, &u] { removeOutliers(s.results, s.measurements, u); });
  onClick(Control::nomadBtn, [&s, &u] { toggleNomadAdjustment(s.results, u); });
  onClick(Control::Button10, [&s, &u] { resetStarLimits(s.settings, u); });
  onClick(Control::Button1, [&u] { resetColourWindow(u); });
  onClick(Control::Button4, [&s] { cancelSExtractorRuns(s.run); });
  onClick(Control::Button8, [&s, &u] { cancelDownload(s.run, u); });
  onClick(Control::Button9, [&u] { closeMessagePanel(u); });
  onClick(Control::solveCancel, [&s] { cancelPlateSolve(s.run); });
  onClick(Control::Button5, [&s, &u] { openUpdateDownload(s.notices, u); });
  onClick(Control::Button6, [&u] { dismissUpdateNotice(u); });

  // Esc cancels whichever long operation shows its panel.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    if (ui_.visible(Control::progressPanel)) widget<QPushButton>(Control::Button4)->click();
    else if (ui_.visible(Control::ftpPanel)) widget<QPushButton>(Control::Button8)->click();
    else if (ui_.visible(Control::solvePanel)) widget<QPushButton>(Control::solveCancel)->click();
  });

  // The file fields: a double-click opens the dialog; a typed path is taken
  // on Enter or when the field is left.
  onDoubleClick(Control::Edit1,
                [&s, &u] { askAndChooseRedImages(s.images, s.plate, s.solving, s.settings, u); });
  onDoubleClick(Control::Edit2, [&s, &u] { askAndChooseGreenImage(s.images, u); });
  onDoubleClick(Control::Edit3, [&s, &u] { askAndChooseBlueImage(s.images, u); });
  onDoubleClick(Control::Edit5, [&s, &u] { askAndChooseWcsFile(s.images, s.plate, s.solving, u); });
  for (Control c : fileFields) {
    onFocusLeft(c, [this, c] { takeTypedFile(c); });
    connect(widget<QLineEdit>(c), &QLineEdit::returnPressed, this, [this, c] { takeTypedFile(c); });
  }
  connect(widget<QLineEdit>(Control::Edit5), &QLineEdit::textChanged, this,
          [this] { handle([this] { disableCalibrateIfNoWcs(ui_); }); });
  onFocusLeft(Control::deadZone, [this] { handle([this] { takeTypedDeadZone(state_.plate, ui_); }); });

  // The position and the result labels.
  onDoubleClick(Control::raLabel, [&u] { copyPositionToClipboard(u); });
  onDoubleClick(Control::rFact, [&u] { makeRedReference(u); });
  for (Control c : {Control::gFact, Control::gRMS, Control::gStdDev})
    onDoubleClick(c, [&u] { makeGreenReference(u); });
  for (Control c : {Control::bFact, Control::bRMS, Control::bStdDev})
    onDoubleClick(c, [&u] { makeBlueReference(u); });
  onDoubleClick(Control::Label20, nullptr);  // "Avg": nothing

  // The star table: a double-click on a cell or on a column title.
  auto* table = widget<QTableWidget>(Control::StringGrid1);
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    handle([this, row, column] {
      toggleStarOrSortColumn(state_.results, state_.measurements, ui_, column, row + 1);
    });
  });
  connect(table->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
    handle([this, column] { toggleStarOrSortColumn(state_.results, state_.measurements, ui_, column, 0); });
  });
  // A row chosen in the table shows its star on the map, and a star chosen
  // on the map selects its row.
  connect(table, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (starMap_->isVisible() && row >= 0) starMap_->showRow(row + 1);
  });
  connect(starMap_, &StarMapWindow::rowChosen, this, [table](int row) {
    if (row < 1 || row > table->rowCount()) return;
    table->setCurrentCell(row - 1, 0);
    table->scrollToItem(table->item(row - 1, 0));
  });

  // Menus.
  onAction(Control::Exit1, [this] { close(); });
  onAction(Control::SaveCalibratedImages1, [&s, &u] {
    askAndSaveCalibratedImages(s.settings, s.run, s.images, s.plate, s.catalogue, s.measurements, s.results,
                               u);
  });
  onAction(Control::SaveStarTable1,
           [&s, &u] { askAndSaveStarTable(s.run, s.images, s.catalogue, s.measurements, s.results, u); });
  onAction(Control::SolvePlate1, [this] { solvePlate(); });
  onAction(Control::SavePlateSolution1, [&s, &u] { askAndSavePlateSolution(s.folders, s.images, u); });
  onAction(Control::FactorPlot1, [this] { showFactorPlot(); });
  onAction(Control::StarMap1, [this] { showStarMap(); });
  for (const MenuChoice& choice : gridSizeItems)
    onAction(choice.item, [&s, &u, item = choice.item] { chooseGridSize(s.settings, u, item); });
  for (const MenuChoice& choice : apertureSizeItems)
    onAction(choice.item, [&s, &u, item = choice.item] { chooseApertureSize(s.settings, u, item); });
  onAction(Control::Vellumar1, [&s, &u] { chooseClassicMethod(s.settings, u); });
  onAction(Control::SExtractor1, [&s, &u] { chooseSExtractorMethod(s.settings, u); });
  onAction(Control::SExtractor2, [&s, &u] { chooseSExtractorRelaxedMethod(s.settings, u); });
  onAction(Control::Manual1, [&u] { openManualCalculator(u); });
  for (const MirrorEntry& entry : mirrorTable)
    onAction(entry.item, [&s, &u, item = entry.item] { selectServer(s.settings, s.catalogue, u, item); });
  onAction(Control::TryOtherMirrors1, [&s, &u] { toggleTryOtherMirrors(s.settings, u); });
  // The NOMAD panel's title names the choice: it may take another line.
  onAction(Control::NomadCatalogue1, [this, &s, &u] {
    chooseNomadCatalogue(s.settings, s.catalogue, s.results, u);
    placeNomadPanel();
  });
  onAction(Control::GaiaCatalogue1, [this, &s, &u] {
    chooseGaiaCatalogue(s.settings, s.catalogue, s.results, u);
    placeNomadPanel();
  });
  onAction(Control::TurnOn1, [this] {
    turnStayOnTopOn(ui_);
    applyStayOnTop();
  });
  onAction(Control::TurnOff1, [this] {
    turnStayOnTopOff(ui_);
    applyStayOnTop();
  });
  onAction(Control::UseLocalBackground1, [&s, &u] { chooseLocalBackground(s.settings, u); });
  onAction(Control::StarCentersOnly1, [&s, &u] { chooseStarCentersOnly(s.settings, u); });
  onAction(Control::Setup1, [&s, &u] { showWcsHeader(s.images, u); });
  onAction(Control::LastDataDownload1, [&s, &u] { showLastDownload(s.catalogue, u); });
  onAction(Control::UsingPixInsightData1, [&s, &u] { showPixInsightDataHelp(s.addresses, u); });
  onAction(Control::ForcingPixInsightRoutines1, [&u] { showForcePixInsightHelp(u); });
  onAction(Control::GoToVellumarWebPage1, [&s, &u] { openVellumarWebPage(s.addresses, u); });
  onAction(Control::SuggestionsReportingBugs1, [&s, &u] { openSupportMail(s.addresses, u); });
  onAction(Control::Credits1, [&u] { showCredits(u); });
  onAction(Control::About1, [&u] { showAbout(u); });
  onAction(Control::DisclaimersandCopyright1, [&u] { showDisclaimer(u); });
}

void MainWindow::applyStayOnTop() {
  bool onTop = ui_.checked(Control::TurnOn1);
  if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) show();
  // The header viewer may be up beside the main window: it comes along, in
  // front of it (the other windows disable the main window and its menus).
  if (headerViewer_->isVisible()) ui_.setVisible(Control::Form3, true);
  factorPlot_->followOwner();
  starMap_->followOwner();
}

void MainWindow::calibrate() {
  // Every finished calibration shows its factors as a plot beside the window.
  if (calibrateImage(state_, ui_)) showFactorPlot();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

bool MainWindow::start(const StartupOptions& options) {
  StartupOptions beside = options;
  if (beside.fetchNotices && !beside.startNoticeFetch) beside.startNoticeFetch = [this] { startNoticeFetch(); };
  const bool started = startUp(state_, ui_, beside);
  placeNomadPanel();  // for the title of the catalogue the settings chose
  return started;
}

void MainWindow::startNoticeFetch() {
  noticesPending_ = true;
  QPointer<MainWindow> self(this);
  notices_ = std::make_unique<NoticeFetch>(
      messageNoticeAddress(state_.addresses), updateNoticeAddress(state_.addresses),
      [self](NoticeFetch::Notice notice, NoticeAnswer answer) {
        // On the fetch's thread: the answer is shown on the window's.
        QMetaObject::invokeMethod(
            qApp,
            [self, notice, answer = std::move(answer)] {
              if (self) self->noticeArrived(notice, answer);
            },
            Qt::QueuedConnection);
      });
}

void MainWindow::noticeArrived(NoticeFetch::Notice notice, const NoticeAnswer& answer) {
  if (notice == NoticeFetch::Notice::message) {
    // The message notice belongs to the start-up, which reports its errors.
    try {
      showMessageNotice(ui_, answer);
    } catch (const std::exception& e) {
      reportError(ui_, e, "... in procedure FormCreate.");
    }
    return;
  }
  showUpdateNotice(state_.notices, ui_, answer, programVersion);
  noticesPending_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run lets window messages run; closing in the middle of it would take
  // its pixels and files away. Ask it to stop, and close once it has ended.
  if (state_.run.runInProgress) {
    state_.run.downloadCancel = true;
    state_.run.sexCancel = true;
    state_.run.solveCancel = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  if (!closing_) {
    closing_ = true;
    // A notice still on its way is not waited for.
    notices_.reset();
    noticesPending_ = false;
    shutDown(state_.settings, state_.images, state_.pixels, state_.folders, state_.reuse, state_.solving,
             ui_);
  }
  headerViewer_->close();
  calculator_->hide();
  for (QWidget* window : std::initializer_list<QWidget*>{credits_, about_, disclaimer_, factorPlot_, starMap_})
    window->hide();
  event->accept();
}
}  // namespace vellumar::ui
