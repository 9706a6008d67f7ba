#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <exception>

#include "calibration/factor_plot_data.h"
#include "calibration/nomad_adjustment.h"
#include "calibration/outlier_removal.h"
#include "calibration/star_table_interaction.h"
#include "catalogue/server_menu.h"
#include "core/errors.h"
#include "run/calibrated_images.h"
#include "run/calibration_run.h"
#include "run/notices.h"
#include "run/plate_solving.h"
#include "run/result_commands.h"
#include "run/settings_file.h"
#include "run/sky_orientation.h"
#include "run/star_map_picture.h"
#include "run/star_table_file.h"
#include "run/table_stars.h"
#include "run/viewers.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"
#include "sextractor/sextractor_run.h"
#include "ui/download_animation.h"
#include "ui/factor_plot.h"
#include "ui/info_windows.h"
#include "ui/secondary_windows.h"
#include "ui/star_map.h"
#include "ui/string_grid.h"
#include "ui/wrapping_group_box.h"

namespace vellumar::ui {

namespace {

// Sizes of the star table's cells, in pixels.
constexpr int starTableColumnWidth = 44;
constexpr int starTableRowHeight = 17;

// Where the notice panels stand.
constexpr int noticePanelLeft = 123;
constexpr int noticePanelTop = 84;

QString caption(const char* text) { return QString::fromUtf8(text); }

const Control fileFields[] = {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5};

// The focus leaves a field for another control of this window; a menu, a
// message box or another window taking the focus is no exit.
bool leftForAnotherControl(const QFocusEvent* event) {
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      return true;
    default:
      return false;
  }
}

}  // namespace

MainWindow::MainWindow(const std::filesystem::path& programFolder,
                       const std::filesystem::path& shippedFolder)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      ui_(this) {
  state_.folders.programFolder = programFolder;
  state_.folders.shippedFolder = shippedFolder;
  ui_.bind(Control::Form1, this);

  QFont small = font();
  small.setPixelSize(11);
  setFont(small);

  client_ = new QWidget(this);
  client_->setFixedSize(clientWidth, clientHeight);
  setCentralWidget(client_);

  buildMenus();
  buildControls();
  buildPanels();
  headerViewer_ = new HeaderViewer(ui_, this);
  calculator_ = new ManualCalculator(ui_, this);
  // The credits, about and disclaimer windows, hidden until their menu
  // items show them.
  credits_ = new CreditsWindow(ui_, state_, this);
  about_ = new AboutWindow(ui_, state_, this);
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
  bindCommands();

  adjustSize();
  setFixedSize(size());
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

// --- building ---

void MainWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  auto menu = [&](Control c) {
    auto* m = new QMenu(bar);
    ui_.bind(c, m);
    bar->addMenu(m);
    return m;
  };
  auto item = [&](QMenu* m, Control c, bool checkable) {
    auto* a = new QAction(m);
    ui_.bind(c, a);
    a->setCheckable(checkable);
    m->addAction(a);
    return a;
  };

  QMenu* file = menu(Control::File1);
  item(file, Control::SaveCalibratedImages1, false);
  item(file, Control::SaveStarTable1, false);
  item(file, Control::SolvePlate1, false);
  item(file, Control::SavePlateSolution1, false);
  file->addSeparator();
  item(file, Control::Exit1, false);

  QMenu* grid = menu(Control::GridSize1);
  for (Control c : {Control::Grid5x51, Control::Grid7x71, Control::Grid10x101, Control::Grid14x141,
                    Control::Grid20x201})
    item(grid, c, true);

  QMenu* aperture = menu(Control::ApertureSize1);
  for (Control c : {Control::ApertureAuto1, Control::Aperture3x31, Control::Aperture5x51,
                    Control::Aperture7x71, Control::Aperture9x91, Control::Aperture11x111})
    item(aperture, c, true);

  QMenu* method = menu(Control::calibrationMethod);
  for (Control c : {Control::Vellumar1, Control::SExtractor1, Control::SExtractor2})
    item(method, c, true);
  // "Manual" opens the calculator; it never carries a check of its own.
  item(method, Control::Manual1, false);

  QMenu* server = menu(Control::Server1);
  for (const MirrorEntry& entry : mirrorTable) item(server, entry.item, true);
  server->addSeparator();
  item(server, Control::TryOtherMirrors1, true);

  QMenu* top = menu(Control::StayOnTop1);
  item(top, Control::TurnOn1, true);
  item(top, Control::TurnOff1, true);

  QMenu* view = menu(Control::ViewFiles1);
  item(view, Control::Setup1, false);
  item(view, Control::LastDataDownload1, false);
  view->addSeparator();
  item(view, Control::FactorPlot1, false);
  item(view, Control::StarMap1, false);

  // A menu-bar entry without items: its click is the command.
  auto* credits = new QAction(bar);
  ui_.bind(Control::Credits1, credits);
  bar->addAction(credits);

  QMenu* help = menu(Control::Help1);
  for (Control c : {Control::UsingPixInsightData1, Control::ForcingPixInsightRoutines1,
                    Control::About1, Control::GoToVellumarWebPage1,
                    Control::SuggestionsReportingBugs1, Control::DisclaimersandCopyright1})
    item(help, c, false);

  // Never shown: the photometric method comes from the settings file.
  QMenu* photometry = menu(Control::PhotometryMethod1);
  item(photometry, Control::UseLocalBackground1, true);
  item(photometry, Control::StarCentersOnly1, true);
}

void MainWindow::buildControls() {
  auto label = [&](const char* text, int x, int y, int w = 120, int h = 16) {
    auto* l = new QLabel(caption(text), client_);
    l->setGeometry(x, y, w, h);
    return l;
  };
  auto named = [&](Control c, QWidget* w, int x, int y, int width, int height) {
    ui_.bind(c, w);
    w->setGeometry(x, y, width, height);
    return w;
  };
  auto edit = [&](Control c, int x, int y, int w) {
    return static_cast<QLineEdit*>(named(c, new QLineEdit(client_), x, y, w, 20));
  };
  auto valueLabel = [&](Control c, int x, int y, int w, QWidget* parent = nullptr) {
    return static_cast<QLabel*>(named(c, new QLabel(parent ? parent : client_), x, y, w, 16));
  };
  auto button = [&](Control c, int x, int y, int w, int h, QWidget* parent = nullptr) {
    return static_cast<QPushButton*>(named(c, new QPushButton(parent ? parent : client_), x, y, w, h));
  };

  // The image files.
  label("Red", 8, 10, 44);
  edit(Control::Edit1, 62, 8, 358);
  label("Green", 8, 34, 44);
  edit(Control::Edit2, 62, 32, 358);
  label("Blue", 8, 58, 44);
  edit(Control::Edit3, 62, 56, 358);
  valueLabel(Control::Label28, 8, 82, 54);
  edit(Control::Edit5, 62, 80, 358);

  // The field.
  label("RA", 8, 108, 24);
  valueLabel(Control::raLabel, 34, 108, 120)
      ->setToolTip(" Double click to put RA & DEC on the clipboard.  ");
  label("Dec", 160, 108, 26);
  valueLabel(Control::decLabel, 188, 108, 120);
  label("Search Radius", 8, 126, 80);
  valueLabel(Control::searLabel, 90, 126, 120);

  // PixInsight.
  named(Control::flipForPixInsight, new QCheckBox(client_), 8, 146, 200, 18)
      ->setToolTip(" Usually only for PixInsight data. ");
  named(Control::forcePixInsight, new QCheckBox(client_), 214, 146, 200, 18)
      ->setToolTip(" Use if Vell fails to detect PI data. ");

  // The results.
  label("Red", 60, 170, 40);
  label("Green", 110, 170, 40);
  label("Blue", 160, 170, 40);
  valueLabel(Control::Label20, 8, 188, 50);
  valueLabel(Control::rFact, 60, 188, 48);
  valueLabel(Control::gFact, 110, 188, 48);
  valueLabel(Control::bFact, 160, 188, 48);
  valueLabel(Control::Label21, 8, 206, 50);
  valueLabel(Control::gStdDev, 110, 206, 48);
  valueLabel(Control::bStdDev, 160, 206, 48);
  valueLabel(Control::Label22, 8, 224, 50);
  valueLabel(Control::gRMS, 110, 224, 48);
  valueLabel(Control::bRMS, 160, 224, 48);
  valueLabel(Control::Label33, 220, 188, 200);
  valueLabel(Control::starsUsed, 220, 206, 200);
  valueLabel(Control::fitCheck, 220, 222, 204)->setWordWrap(true);
  for (Control c : {Control::rFact, Control::gFact, Control::bFact, Control::gRMS, Control::bRMS,
                    Control::gStdDev, Control::bStdDev}) {
    QLabel* l = widget<QLabel>(c);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
  }

  // The star table.
  auto* table = new StringGrid(9, 9, client_);
  named(Control::StringGrid1, table, 8, 248, 9 * starTableColumnWidth + 20, 207);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setMinimumSectionSize(10);
  table->horizontalHeader()->setDefaultSectionSize(starTableColumnWidth);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setFixedHeight(starTableRowHeight + 2);
  table->verticalHeader()->setMinimumSectionSize(10);
  table->verticalHeader()->setDefaultSectionSize(starTableRowHeight);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setWordWrap(false);
  table->viewport()->installEventFilter(this);

  // The catalogue limits.
  label("Magnitude          Min       Max", 428, 8, 200);
  edit(Control::edMinMag, 512, 24, 56);
  edit(Control::edMaxMag, 573, 24, 56);
  label("Min. Flux", 428, 52, 70);
  edit(Control::minStar, 512, 50, 56);
  label("Dead Zone Border", 428, 78, 110);
  edit(Control::deadZone, 573, 76, 56);
  QFont compact = font();
  compact.setPixelSize(10);
  button(Control::Button10, 428, 102, 201, 24)->setFont(compact);

  // The colour window.
  auto* bv = new QGroupBox(client_);
  named(Control::bvPanel, bv, 428, 132, 201, 94);
  auto* bvLabel = new QLabel(caption("b-v"), bv);
  bvLabel->setGeometry(10, 22, 30, 16);
  named(Control::bvMin, new QLineEdit(bv), 46, 20, 60, 20);
  named(Control::bvMax, new QLineEdit(bv), 114, 20, 60, 20);
  auto* vrLabel = new QLabel(caption("v-r"), bv);
  vrLabel->setGeometry(10, 46, 30, 16);
  named(Control::vrMin, new QLineEdit(bv), 46, 44, 60, 20);
  named(Control::vrMax, new QLineEdit(bv), 114, 44, 60, 20);
  button(Control::Button1, 46, 68, 128, 22, bv);

  // The NOMAD adjustment: a long title in a narrow column, on two lines;
  // placed once the title is known (placeNomadPanel).
  auto* gb = new WrappingGroupBox(client_);
  named(Control::gbPanel, gb, 428, 232, 201, 52);
  named(Control::grnConstant, new QLineEdit(gb), 14, 24, 80, 20)->setStyleSheet("color: green");
  named(Control::blueConstant, new QLineEdit(gb), 106, 24, 80, 20)->setStyleSheet("color: blue");
  button(Control::nomadBtn, 428, 290, 201, 26);

  // The commands.
  button(Control::Button3, 428, 330, 201, 34);
  button(Control::Button7, 428, 372, 201, 26);
}

void MainWindow::placeNomadPanel() {
  auto* gb = widget<WrappingGroupBox>(Control::gbPanel);
  // The two constants 6 pixels inside the frame, the button 6 pixels below it.
  const int top = gb->fitToContents(20, 6);
  widget<QLineEdit>(Control::grnConstant)->move(14, top);
  widget<QLineEdit>(Control::blueConstant)->move(106, top);
  widget<QPushButton>(Control::nomadBtn)->move(gb->x(), gb->y() + gb->height() + 6);
}

void MainWindow::buildPanels() {
  auto panel = [&](Control c, int w, int h) {
    auto* g = new QGroupBox(client_);
    ui_.bind(c, g);
    g->setAutoFillBackground(true);
    // The title inside the frame, so that the panel's background covers
    // everything beneath it, title line included.
    g->setStyleSheet("QGroupBox { background: palette(window); border: 2px outset palette(mid); "
                     "margin-top: 0px; padding-top: 16px; font-weight: bold } "
                     "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; "
                     "left: 8px; top: 3px }");
    g->resize(w, h);
    return g;
  };
  // Centred once: (client - panel) / 2, integer division.
  auto centre = [](QWidget* w) {
    w->move((clientWidth - w->width()) / 2, (clientHeight - w->height()) / 2);
  };

  QGroupBox* progress = panel(Control::progressPanel, 300, 104);
  auto* bar = new QProgressBar(progress);
  ui_.bind(Control::ProgressBar1, bar);
  bar->setRange(0, 4);
  bar->setTextVisible(false);
  bar->setGeometry(16, 24, 268, 18);
  auto* progressText = new QLabel(progress);
  ui_.bind(Control::progressLabel, progressText);
  progressText->setGeometry(16, 48, 268, 16);
  auto* escape = new QLabel(progress);
  ui_.bind(Control::Label31, escape);
  escape->setGeometry(16, 70, 268, 16);
  // Esc triggers it; it has no height of its own.
  auto* cancel = new QPushButton(progress);
  ui_.bind(Control::Button4, cancel);
  cancel->setGeometry(16, 96, 268, 0);
  centre(progress);

  QGroupBox* ftp = panel(Control::ftpPanel, 300, 124);
  auto* animation = new DownloadAnimation(ftp);
  ui_.bind(Control::Animate, animation);
  animation->setGeometry(102, 20, 96, 40);
  auto* serverText = new QLabel(ftp);
  ui_.bind(Control::serverLabel, serverText);
  serverText->setGeometry(16, 62, 268, 16);
  serverText->setAlignment(Qt::AlignCenter);
  auto* kilobytes = new QLabel(ftp);
  ui_.bind(Control::FTPlabel, kilobytes);
  kilobytes->setGeometry(16, 78, 268, 16);
  kilobytes->setAlignment(Qt::AlignCenter);
  auto* cancelDownload = new QPushButton(ftp);
  ui_.bind(Control::Button8, cancelDownload);
  cancelDownload->setGeometry(90, 96, 120, 22);
  centre(ftp);

  QGroupBox* solving = panel(Control::solvePanel, 380, 250);
  buildSolveControls(solving);
  centre(solving);

  QGroupBox* update = panel(Control::updatePanel, 390, 250);
  update->move(noticePanelLeft, noticePanelTop);
  auto* version = new QLabel(update);
  ui_.bind(Control::Label27, version);
  version->setGeometry(12, 22, 366, 16);
  auto* updateMemo = new QPlainTextEdit(update);
  ui_.bind(Control::Memo1, updateMemo);
  updateMemo->setReadOnly(true);
  updateMemo->setGeometry(12, 42, 366, 160);
  auto* downloadNow = new QPushButton(update);
  ui_.bind(Control::Button5, downloadNow);
  downloadNow->setGeometry(40, 212, 140, 26);
  auto* later = new QPushButton(update);
  ui_.bind(Control::Button6, later);
  later->setGeometry(210, 212, 140, 26);

  QGroupBox* message = panel(Control::messagePanel, 390, 250);
  message->move(noticePanelLeft, noticePanelTop);
  auto* messageMemo = new QPlainTextEdit(message);
  ui_.bind(Control::Memo2, messageMemo);
  messageMemo->setReadOnly(true);
  messageMemo->setGeometry(12, 24, 366, 178);
  auto* closeMessage = new QPushButton(message);
  ui_.bind(Control::Button9, closeMessage);
  closeMessage->setGeometry(125, 212, 140, 26);
}

// --- binding ---

void MainWindow::handle(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ui_.setBusyCursor(false);
    ui_.showMessage(e.what());
  }
  afterCommand();
}

void MainWindow::afterCommand() {
  if (closing_) return;
  showResultCommands(state_, ui_);
  showPlateSolutionCommand(state_.folders, state_.images, ui_);
  // A run lets window messages run (a click on Cancel comes here); the
  // views wait for its result.
  if (state_.run.runInProgress) return;
  // A yes to the question on an image without a usable plate solution.
  if (state_.solving.asked) QTimer::singleShot(0, this, [this] { handle([this] { solveAskedPlate(); }); });
  try {
    if (factorPlot_->isVisible()) factorPlot_->draw(factorPlotData(state_, ui_));
    if (starMap_->isVisible()) refreshStarMap(false);
  } catch (const std::exception& e) {
    ui_.showMessage(e.what());
  }
}

void MainWindow::showFactorPlot() {
  factorPlot_->draw(factorPlotData(state_, ui_));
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
  if (newPicture || key != starMapPictureKey_) {
    const QSize limit = starMapPictureLimit(this);
    starMapPicture_ = starMapPicture(state_, ui_, limit.width(), limit.height());
    starMapPictureKey_ = key;
  }
  starMap_->setContent(starMapPicture_, starMapStars(state_, ui_), state_.plate.deadZoneWidth,
                       skyOrientation(state_, ui_));
  auto* table = widget<QTableWidget>(Control::StringGrid1);
  if (table->currentRow() >= 0) starMap_->showRow(table->currentRow() + 1);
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
  onClick(Control::Button7, [&s, &u] { removeOutliers(s, u); });
  onClick(Control::nomadBtn, [&s, &u] { toggleNomadAdjustment(s, u); });
  onClick(Control::Button10, [&s, &u] { resetStarLimits(s, u); });
  onClick(Control::Button1, [&u] { resetColourWindow(u); });
  onClick(Control::Button4, [&s] { cancelSExtractorRuns(s); });
  onClick(Control::Button8, [&s, &u] { cancelDownload(s, u); });
  onClick(Control::Button9, [&u] { closeMessagePanel(u); });
  onClick(Control::solveCancel, [&s] { cancelPlateSolve(s.run); });
  onClick(Control::Button5, [&s, &u] { openUpdateDownload(s, u); });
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
  onDoubleClick(Control::Edit1, [&s, &u] { askAndChooseRedImages(s, u); });
  onDoubleClick(Control::Edit2, [&s, &u] { askAndChooseGreenImage(s, u); });
  onDoubleClick(Control::Edit3, [&s, &u] { askAndChooseBlueImage(s, u); });
  onDoubleClick(Control::Edit5, [&s, &u] { askAndChooseWcsFile(s, u); });
  for (Control c : fileFields) {
    onFocusLeft(c, [this, c] { takeTypedFile(c); });
    connect(widget<QLineEdit>(c), &QLineEdit::returnPressed, this, [this, c] { takeTypedFile(c); });
  }
  connect(widget<QLineEdit>(Control::Edit5), &QLineEdit::textChanged, this,
          [this] { handle([this] { disableCalibrateIfNoWcs(ui_); }); });
  onFocusLeft(Control::deadZone, [this] { handle([this] { takeTypedDeadZone(state_, ui_); }); });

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
    handle([this, row, column] { toggleStarOrSortColumn(state_, ui_, column, row + 1); });
  });
  connect(table->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
    handle([this, column] { toggleStarOrSortColumn(state_, ui_, column, 0); });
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
  onAction(Control::SaveCalibratedImages1, [&s, &u] { askAndSaveCalibratedImages(s, u); });
  onAction(Control::SaveStarTable1, [&s, &u] { askAndSaveStarTable(s, u); });
  onAction(Control::SolvePlate1, [this] { solvePlate(); });
  onAction(Control::SavePlateSolution1, [&s, &u] { askAndSavePlateSolution(s.folders, s.images, u); });
  onAction(Control::FactorPlot1, [this] { showFactorPlot(); });
  onAction(Control::StarMap1, [this] { showStarMap(); });
  for (const MenuChoice& choice : gridSizeItems)
    onAction(choice.item, [&s, &u, item = choice.item] { chooseGridSize(s, u, item); });
  for (const MenuChoice& choice : apertureSizeItems)
    onAction(choice.item, [&s, &u, item = choice.item] { chooseApertureSize(s, u, item); });
  onAction(Control::Vellumar1, [&s, &u] { chooseClassicMethod(s, u); });
  onAction(Control::SExtractor1, [&s, &u] { chooseSExtractorMethod(s, u); });
  onAction(Control::SExtractor2, [&s, &u] { chooseSExtractorRelaxedMethod(s, u); });
  onAction(Control::Manual1, [&s, &u] { openManualCalculator(s, u); });
  for (const MirrorEntry& entry : mirrorTable)
    onAction(entry.item, [&s, &u, item = entry.item] { selectServer(s, u, item); });
  onAction(Control::TryOtherMirrors1, [&s, &u] { toggleTryOtherMirrors(s, u); });
  onAction(Control::TurnOn1, [this] {
    turnStayOnTopOn(ui_);
    applyStayOnTop();
  });
  onAction(Control::TurnOff1, [this] {
    turnStayOnTopOff(ui_);
    applyStayOnTop();
  });
  onAction(Control::UseLocalBackground1, [&s, &u] { chooseLocalBackground(s, u); });
  onAction(Control::StarCentersOnly1, [&s, &u] { chooseStarCentersOnly(s, u); });
  onAction(Control::Setup1, [&s, &u] { showWcsHeader(s, u); });
  onAction(Control::LastDataDownload1, [&s, &u] { showLastDownload(s, u); });
  onAction(Control::UsingPixInsightData1, [&s, &u] { showPixInsightDataHelp(s, u); });
  onAction(Control::ForcingPixInsightRoutines1, [&u] { showForcePixInsightHelp(u); });
  onAction(Control::GoToVellumarWebPage1, [&s, &u] { openVellumarWebPage(s, u); });
  onAction(Control::SuggestionsReportingBugs1, [&s, &u] { openSupportMail(s, u); });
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
  return startUp(state_, ui_, beside);
}

void MainWindow::startNoticeFetch() {
  noticesPending_ = true;
  QPointer<MainWindow> self(this);
  notices_ = std::make_unique<NoticeFetch>(
      messageNoticeAddress(state_), updateNoticeAddress(state_),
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
  showUpdateNotice(state_, ui_, answer, programVersion);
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
    shutDown(state_, ui_);
  }
  headerViewer_->close();
  calculator_->hide();
  for (QWidget* window : std::initializer_list<QWidget*>{credits_, about_, disclaimer_, factorPlot_, starMap_})
    window->hide();
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  auto* table = widget<QTableWidget>(Control::StringGrid1);
  if (table && watched == table->viewport() && type == QEvent::Wheel) return true;  // swallowed

  if (type == QEvent::MouseButtonDblClick) {
    const auto found = doubleClickCommands_.find(watched);
    if (found != doubleClickCommands_.end()) {
      if (found->second) handle(found->second);
      return true;
    }
  }

  if (type == QEvent::FocusOut && !closing_ && leftForAnotherControl(static_cast<QFocusEvent*>(event))) {
    const auto found = focusLeftCommands_.find(watched);
    if (found != focusLeftCommands_.end()) found->second();
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::takeTypedFile(Control field) {
  auto* edit = widget<QLineEdit>(field);
  // Only what the user typed: a path the program put there is chosen already.
  if (!edit->isModified()) return;
  edit->setModified(false);
  handle([this, field] { takeTypedPath(state_, ui_, field, ui_.dialogFolder()); });
  ui_.rememberFolderOf(ui_.text(field));
}

}  // namespace vellumar::ui
