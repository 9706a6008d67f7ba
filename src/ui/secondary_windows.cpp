#include "ui/secondary_windows.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/errors.h"
#include "run/manual_calculator.h"
#include "run/viewers.h"
#include "ui/qt_ui.h"
#include "ui/string_grid.h"

namespace vellumar::ui {

void closeOnEscape(QWidget* window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

void centreOver(QWidget* window, const QWidget* over) {
  if (!over) return;
  const QRect outer = over->frameGeometry();
  window->move(outer.left() + (outer.width() - window->frameGeometry().width()) / 2,
               outer.top() + (outer.height() - window->frameGeometry().height()) / 2);
}

// --- header viewer ---

namespace {

// The system's fixed-pitch font, asked for as fixed pitch and monospace as
// well, so that the matching keeps to fixed-pitch families even where the font
// database does not mark them as such.
QFont fixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

HeaderViewer::HeaderViewer(QtUi& ui, QWidget* centreOver)
    : QWidget(nullptr, Qt::Dialog), ui_(ui), centreOver_(centreOver) {
  ui_.bind(Control::Form3, this);
  auto* memo = new QPlainTextEdit(this);
  ui_.bind(Control::Form3_Memo1, memo);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setFont(fixedPitchFont());
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The memo always fills the whole client area.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  resize(718, 401);
  ui_.applyDefault(Control::Form3);
  closeOnEscape(this);
}

void HeaderViewer::showEvent(QShowEvent* event) {
  centreOver(this, centreOver_);
  QWidget::showEvent(event);
}

void HeaderViewer::closeEvent(QCloseEvent* event) {
  closeHeaderViewer(ui_);
  event->accept();
}

// --- manual calculator ---

ManualCalculator::ManualCalculator(QtUi& ui, QWidget* centreOver)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(ui),
      centreOver_(centreOver) {
  ui_.bind(Control::Form6, this);
  // The main window's letter size: the titles fit the narrow columns.
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  auto* grid = new StringGrid(9, 5, this);
  ui_.bind(Control::StringGrid2, grid);
  grid->verticalHeader()->hide();
  // The minimum first: a default below the style's own minimum is raised to it.
  grid->horizontalHeader()->setMinimumSectionSize(10);
  grid->horizontalHeader()->setDefaultSectionSize(50);
  grid->verticalHeader()->setMinimumSectionSize(10);
  grid->verticalHeader()->setDefaultSectionSize(17);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->setTabKeyNavigation(true);

  auto* green = new QLabel(this);
  ui_.bind(Control::Form6_Label1, green);
  green->setStyleSheet("color: green; font-weight: bold");
  auto* blue = new QLabel(this);
  ui_.bind(Control::Form6_Label2, blue);
  blue->setStyleSheet("color: blue; font-weight: bold");
  auto* compute = new QPushButton(this);
  ui_.bind(Control::Form6_Button1, compute);
  auto* clear = new QPushButton(this);
  ui_.bind(Control::Form6_Button3, clear);
  auto* exit = new QPushButton(this);
  ui_.bind(Control::Form6_Button2, exit);
  for (Control c : {Control::Form6, Control::Form6_Button1, Control::Form6_Button2,
                    Control::Form6_Button3})
    ui_.applyDefault(c);

  // The calculator's commands report in front of the calculator, which is
  // the active window again once the message has gone.
  auto guarded = [this](auto command) {
    QtUi::MessageOwner owner(ui_, this);
    try {
      command();
    } catch (const std::exception& e) {
      ui_.showMessage(e.what());
    }
  };
  connect(compute, &QPushButton::clicked, this, [this, guarded] { guarded([this] { xcomputeGrid(ui_); }); });
  connect(clear, &QPushButton::clicked, this, [this, guarded] { guarded([this] { clearManualGrid(ui_); }); });
  connect(exit, &QPushButton::clicked, this, [this] { leave(); });
  setupManualGrid(ui_);

  // Each column as wide as its title needs, the default width at least; the
  // results and buttons to the right of the grid.
  int gridWidth = 0;
  for (int column = 0; column < grid->columnCount(); ++column) {
    grid->setColumnWidth(
        column, std::max(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column)));
    gridWidth += grid->columnWidth(column);
  }
  grid->setGeometry(8, 8, gridWidth + 20, 190);
  const int side = std::max(300, grid->geometry().right() + 1 + 12);
  green->setGeometry(side, 20, 80, 20);
  blue->setGeometry(side, 44, 80, 20);
  compute->setGeometry(side, 80, 90, 25);
  clear->setGeometry(side, 112, 90, 25);
  exit->setGeometry(side, 170, 90, 25);
  setFixedSize(side + 100, 206);
}

void ManualCalculator::leave() {
  ui_.setEnabled(Control::Form1, true);
  hide();
}

void ManualCalculator::showEvent(QShowEvent* event) {
  try {
    centreOver(this, centreOver_);
  } catch (const std::exception& e) {
    reportError(ui_, e, "... in function FormShow.");
  }
  QWidget::showEvent(event);
}

void ManualCalculator::closeEvent(QCloseEvent* event) {
  ui_.setEnabled(Control::Form1, true);
  event->accept();
}

}  // namespace vellumar::ui
