#include "ui/info_windows.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <exception>

#include "core/errors.h"
#include "core/state/site_addresses.h"
#include "run/notices.h"
#include "ui/qt_ui.h"
#include "ui/secondary_windows.h"

namespace vellumar::ui {

const std::array<Contributor, 3> contributors = {{
    {"Emmanuel Bertin", "SExtractor, the source extractor behind the SExtractor methods.",
     "/Vellumar/credits/sextractor.htm"},
    {"Norbert Zacharias", "NOMAD, the catalogue whose photometry sets the colour factors.",
     "/Vellumar/credits/nomad.htm"},
    {"CDS Strasbourg", "VizieR and its mirrors, which serve the catalogue to the program.",
     "/Vellumar/credits/vizier.htm"},
}};

// --- link label ---

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setStyleSheet("color: #1a4fd0");
  setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit activated();
  QLabel::mouseReleaseEvent(event);
}

// --- the shared frame ---

InfoWindow::InfoWindow(QtUi& ui, Control self, QWidget* centreOver)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(ui),
      self_(self),
      centreOver_(centreOver) {
  ui_.bind(self, this);
  closeOnEscape(this);
}

void InfoWindow::addReturnButton(const char* caption, int x, int y, int width) {
  returnButton_ = new QPushButton(QString::fromUtf8(caption), this);
  returnButton_->setObjectName("returnButton");
  returnButton_->setGeometry(x, y, width, 26);
  connect(returnButton_, &QPushButton::clicked, this, [this] { returnToProgram(); });
}

void InfoWindow::returnToProgram() {
  ui_.setEnabled(Control::Form1, true);
  ui_.setVisible(self_, false);
}

void InfoWindow::showEvent(QShowEvent* event) {
  centreOver(this, centreOver_);
  QWidget::showEvent(event);
}

void InfoWindow::closeEvent(QCloseEvent* event) {
  ui_.setEnabled(Control::Form1, true);
  event->accept();
}

// --- credits ---

CreditsWindow::CreditsWindow(QtUi& ui, const SiteAddresses& addresses, QWidget* centreOver)
    : InfoWindow(ui, Control::Form2, centreOver) {
  setWindowTitle("Credits");
  auto* heading = new QLabel("Vellumar stands on the work of:", this);
  heading->setGeometry(16, 12, 400, 18);
  int y = 40;
  for (const Contributor& c : contributors) {
    auto* name = new LinkLabel(QString::fromUtf8(c.name), this);
    name->adjustSize();
    name->move(16, y);
    const std::string page = c.page;
    connect(name, &LinkLabel::activated, this,
            [this, &addresses, page] { ui_.openInDefaultHandler(makerAddress(addresses, page)); });
    auto* what = new QLabel(QString::fromUtf8(c.contribution), this);
    what->setTextFormat(Qt::PlainText);
    what->setGeometry(16, y + 18, 420, 18);
    y += 46;
  }
  addReturnButton("&Close", 180, y + 6, 100);
  setFixedSize(460, y + 44);
}

// --- about ---

namespace {

// The stars of the about window's picture: position in tenths of a percent of
// the window, radius, and a colour temperature from blue to orange.
struct PictureStar {
  int x, y, radius;
  QRgb colour;
};
constexpr PictureStar pictureStars[] = {
    {62, 120, 2, 0xffd8e4ff}, {140, 780, 1, 0xffffffff}, {215, 330, 3, 0xfffff2d8},
    {300, 610, 1, 0xffffd8a8}, {365, 140, 1, 0xffffffff}, {430, 880, 2, 0xffc8d8ff},
    {520, 260, 1, 0xffffffff}, {585, 700, 2, 0xfffff0e0}, {660, 90, 3, 0xffffe0b0},
    {720, 480, 1, 0xffd0e0ff}, {800, 820, 1, 0xffffffff}, {870, 200, 2, 0xfffff6e8},
    {930, 640, 1, 0xffffc890}, {965, 380, 2, 0xffffffff}, {110, 450, 1, 0xffffe8c8},
    {480, 560, 1, 0xffffffff}, {760, 300, 1, 0xffc0d0ff}, {250, 930, 1, 0xffffffff},
};

}  // namespace

AboutWindow::AboutWindow(QtUi& ui, const SiteAddresses& addresses, QWidget* centreOver)
    : InfoWindow(ui, Control::Form4, centreOver) {
  setWindowTitle("About Vellumar");
  auto text = [this](const char* caption, int y, int pixelSize, bool bold) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet("color: white; background: transparent");
    l->setAlignment(Qt::AlignHCenter);
    l->setGeometry(0, y, 400, pixelSize + 8);
    return l;
  };
  text("Vellumar", 24, 34, true)->setObjectName("programName");
  text("Colour calibration with NOMAD or Gaia DR3 photometry", 70, 13, false);
  text("Version 1.0", 104, 16, true)->setObjectName("versionLabel");
  text("Released " VELLUMAR_RELEASE_DATE_TEXT, 128, 12, false)->setObjectName("releaseLabel");
  text("Made by the Vellumar developers", 160, 12, false)->setObjectName("makerLabel");
  addReturnButton("&Return To Program", 40, 206, 150);
  auto* home = new QPushButton("&Home Page", this);
  home->setObjectName("homePageButton");
  home->setGeometry(210, 206, 150, 26);
  connect(home, &QPushButton::clicked, this,
          [this, &addresses] { ui_.openInDefaultHandler(makerAddress(addresses, "/")); });
  setFixedSize(400, 250);
}

void AboutWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(8, 12, 40));
  sky.setColorAt(1, QColor(30, 18, 60));
  painter.fillRect(rect(), sky);
  painter.setPen(Qt::NoPen);
  for (const PictureStar& s : pictureStars) {
    painter.setBrush(QColor::fromRgba(s.colour));
    painter.drawEllipse(QPointF(width() * s.x / 1000.0, height() * s.y / 1000.0), s.radius, s.radius);
  }
}

// --- disclaimer ---

DisclaimerWindow::DisclaimerWindow(QtUi& ui, QWidget* centreOver)
    : InfoWindow(ui, Control::Form5, centreOver) {
  setWindowTitle("Disclaimers and Copyright");
  auto* text = new QLabel(this);
  text->setObjectName("disclaimerText");
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setText(
      "Vellumar is provided as is, without warranty of any kind. The colour factors it "
      "derives depend on the catalogue photometry, the plate solution and the images "
      "given to it; check them before you rely on them.\n\n"
      "NOMAD is the work of the U.S. Naval Observatory; VizieR is operated by the CDS, "
      "Strasbourg; SExtractor is the work of Emmanuel Bertin. Each remains its owners' "
      "property and is used under its own terms.\n\n"
      "The Gaia DR3 photometry comes from the European Space Agency (ESA) mission Gaia "
      "(https://www.cosmos.esa.int/gaia), processed by the Gaia Data Processing and Analysis "
      "Consortium (DPAC, https://www.cosmos.esa.int/web/gaia/dpac/consortium).\n\n"
      "Copyright (C) 2026 the Vellumar developers.");
  text->setGeometry(16, 14, 388, 236);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  addReturnButton("Return To Program", 135, 260, 150);
  setFixedSize(420, 300);
}

// --- menu commands ---

namespace {

bool showInfoWindow(Ui& ui, Control window, const char* suffix) {
  try {
    ui.setEnabled(Control::Form1, false);
    ui.setVisible(window, true);
    return true;
  } catch (const std::exception& e) {
    ui.setEnabled(Control::Form1, true);
    reportError(ui, e, suffix);
    return false;
  }
}

}  // namespace

bool showCredits(Ui& ui) { return showInfoWindow(ui, Control::Form2, "... in procedure Credits1Click."); }

bool showAbout(Ui& ui) { return showInfoWindow(ui, Control::Form4, "... in procedure About1Click."); }

bool showDisclaimer(Ui& ui) { return showInfoWindow(ui, Control::Form5, ""); }

}  // namespace vellumar::ui
