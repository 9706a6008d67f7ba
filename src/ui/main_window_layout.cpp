// The main window's widgets at their places: the menus, the controls of the
// client area and the four panels that the long operations and the notices
// bring up over them.
#include "ui/main_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "catalogue/server_menu.h"
#include "ui/client_area.h"
#include "ui/download_animation.h"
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

// The left edge of the column of limits, colour window, NOMAD constants and
// commands at the client area's right.
constexpr int rightColumnLeft = 428;

QString caption(const char* text) { return QString::fromUtf8(text); }

}  // namespace

void MainWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  // Ten menus in the window's width: a little less space between them than
  // the style's own, so that none goes behind the bar's overflow arrow.
  bar->setStyleSheet("QMenuBar { spacing: 4px; }");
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
  for (Control c :
       {Control::Grid5x51, Control::Grid7x71, Control::Grid10x101, Control::Grid14x141, Control::Grid20x201})
    item(grid, c, true);

  QMenu* aperture = menu(Control::ApertureSize1);
  for (Control c : {Control::ApertureAuto1, Control::Aperture3x31, Control::Aperture5x51,
                    Control::Aperture7x71, Control::Aperture9x91, Control::Aperture11x111})
    item(aperture, c, true);

  QMenu* method = menu(Control::calibrationMethod);
  for (Control c : {Control::Vellumar1, Control::SExtractor1, Control::SExtractor2}) item(method, c, true);
  // "Manual" opens the calculator; it never carries a check of its own.
  item(method, Control::Manual1, false);

  QMenu* server = menu(Control::Server1);
  for (const MirrorEntry& entry : mirrorTable) item(server, entry.item, true);
  server->addSeparator();
  item(server, Control::TryOtherMirrors1, true);

  QMenu* catalogue = menu(Control::Catalogue1);
  item(catalogue, Control::NomadCatalogue1, true);
  item(catalogue, Control::GaiaCatalogue1, true);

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
  for (Control c :
       {Control::UsingPixInsightData1, Control::ForcingPixInsightRoutines1, Control::About1,
        Control::GoToVellumarWebPage1, Control::SuggestionsReportingBugs1, Control::DisclaimersandCopyright1})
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
  valueLabel(Control::raLabel, 34, 108, 120)->setToolTip(" Double click to put RA & DEC on the clipboard.  ");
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
  valueLabel(Control::catalogueLabel, 220, 224, 200);
  // The fit check's count, shown only when the plate solution seems not to
  // fit the images: two small lines above the method's name.
  QLabel* fitCheck = valueLabel(Control::fitCheck, 220, 166, 204);
  QFont small = fitCheck->font();
  small.setPixelSize(10);
  fitCheck->setFont(small);
  fitCheck->setWordWrap(true);
  fitCheck->setGeometry(220, 166, 204, 22);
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
  // The wheel scrolls the view, as a table's wheel does, and never moves the
  // current cell (the selected star and its ring on the star map stay).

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
  const QString nomadOnly = caption(" Applies to NOMAD data only: Gaia's photometry needs no adjustment. ");
  named(Control::grnConstant, new QLineEdit(gb), 14, 24, 80, 20)->setStyleSheet("color: green");
  named(Control::blueConstant, new QLineEdit(gb), 106, 24, 80, 20)->setStyleSheet("color: blue");
  button(Control::nomadBtn, 428, 290, 201, 26);
  for (Control c : {Control::grnConstant, Control::blueConstant, Control::nomadBtn})
    widget<QWidget>(c)->setToolTip(nomadOnly);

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
    g->setStyleSheet(
        "QGroupBox { background: palette(window); border: 2px outset palette(mid); "
        "margin-top: 0px; padding-top: 16px; font-weight: bold } "
        "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; "
        "left: 8px; top: 3px }");
    g->resize(w, h);
    return g;
  };
  // Centred: (client - panel) / 2, integer division (followTheWindow keeps
  // them so in a larger window).
  auto centre = [](QWidget* w) { w->move((clientWidth - w->width()) / 2, (clientHeight - w->height()) / 2); };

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

void MainWindow::followTheWindow() {
  using Follow = ClientArea::Follow;
  const QWidget* table = widget<QWidget>(Control::StringGrid1);
  const QWidget* files[] = {widget<QWidget>(Control::Edit1), widget<QWidget>(Control::Edit2),
                            widget<QWidget>(Control::Edit3), widget<QWidget>(Control::Edit5)};
  const QWidget* centred[] = {widget<QWidget>(Control::progressPanel), widget<QWidget>(Control::ftpPanel),
                              widget<QWidget>(Control::solvePanel)};
  for (QWidget* control : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control == table)
      client_->follow(control, Follow::grow);
    else if (std::ranges::find(files, control) != std::end(files))
      client_->follow(control, Follow::widen);
    else if (std::ranges::find(centred, control) != std::end(centred))
      client_->follow(control, Follow::centre);
    // The notice panels keep their place at the top left.
    else if (control->x() >= rightColumnLeft)
      client_->follow(control, Follow::right);
  }
  // The star table's columns share its extra width.
  client_->afterFollowing = [this](QSize extra) {
    auto* grid = widget<QTableWidget>(Control::StringGrid1);
    const int columns = grid->columnCount();
    for (int c = 0; c < columns; ++c)
      grid->setColumnWidth(
          c, starTableColumnWidth + extra.width() * (c + 1) / columns - extra.width() * c / columns);
  };
}

}  // namespace vellumar::ui
