#include "ui/solve_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "platesolve/solve_command.h"
#include "platesolve/solve_run.h"
#include "run/solve_settings.h"
#include "ui/qt_ui.h"

namespace vellumar::ui {

SolveDialog::SolveDialog(QtUi& ui, QWidget* owner) : QDialog(owner), ui_(ui) {
  ui_.bind(Control::solveDialog, this);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* subject = new QLabel(this);
  subject->setWordWrap(true);
  subject->setMinimumWidth(420);
  ui_.bind(Control::solveHeaderHints, subject);
  layout->addWidget(subject);

  auto* form = new QFormLayout();
  const auto field = [&](Control control, const char* label, const std::string& placeholder,
                         const std::string& tip) {
    auto* edit = new QLineEdit(this);
    edit->setPlaceholderText(QString::fromStdString(placeholder));
    edit->setToolTip(QString::fromStdString(tip));
    ui_.bind(control, edit);
    form->addRow(QString::fromUtf8(label), edit);
  };
  field(Control::solveNear, "Position (optional)",
        "from the header, or RA,DEC: 83.82,-5.39 or 5:35:17,-5:23:28",
        " Where the field is: RA,DEC in degrees, or RA in hours and DEC in degrees; a third number is the "
        "radius searched, degrees. ");
  field(Control::solveScale, "Pixel scale (optional)", "from the header, or arc seconds a pixel: 1.52",
        " How large a pixel is on the sky, arc seconds; tried 10 % either side. ");
  field(Control::solveIndex, "Index files", std::string(debianIndexFolder) + " (Debian's)",
        " The folder of astrometry.net's index files; empty for Debian's. ");
  field(Control::solveTime, "Time limit, seconds", std::to_string(defaultSolveSeconds),
        " The solve ends after this many seconds (1 to " + std::to_string(longestSolveSeconds) + "). ");
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* solve = buttons->addButton(QStringLiteral("Solve"), QDialogButtonBox::AcceptRole);
  solve->setObjectName("solveButton");
  solve->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    QtUi::MessageOwner messages(ui_, this);
    if (!accepting || accepting()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void buildSolvePanel(QtUi& ui, QGroupBox* panel) {
  const int width = panel->width() - 32;
  auto* hints = new QLabel(panel);
  hints->setWordWrap(true);
  // The hints take up to three lines.
  hints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hints->setGeometry(16, 24, width, 48);
  ui.bind(Control::solveHints, hints);
  auto* stages = new QPlainTextEdit(panel);
  stages->setReadOnly(true);
  stages->setGeometry(16, 76, width, panel->height() - 136);
  ui.bind(Control::solveStages, stages);
  auto* escape = new QLabel(QStringLiteral("Press Esc to Cancel"), panel);
  escape->setGeometry(16, panel->height() - 54, width, 16);
  auto* cancel = new QPushButton(panel);
  cancel->setGeometry((panel->width() - 120) / 2, panel->height() - 34, 120, 24);
  ui.bind(Control::solveCancel, cancel);
}

}  // namespace vellumar::ui
