// The three informational windows of the Help and Credits menus: the credits
// Form2, the about window Form4 and the disclaimer Form5. Each is a small
// window without a system menu or close box, centred over the main window
// whenever it is shown; the menu command disables the main window and shows
// it, and its return button enables the main window again and hides it.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>
#include <string>

#include "core/controls.h"

class QPushButton;

namespace vellumar {
struct SiteAddresses;
class Ui;
}  // namespace vellumar

namespace vellumar::ui {

class QtUi;

// One line of the credits: who, what they contributed, and the path of their
// page on the maker's site (SiteAddresses::webSite + page).
struct Contributor {
  const char* name;
  const char* contribution;
  const char* page;
};
extern const std::array<Contributor, 3> contributors;

// A caption that acts as a link: underlined, a pointing-hand cursor while the
// mouse is over it (the normal cursor again when it leaves), and `activated`
// on a left click released over it.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  LinkLabel(const QString& text, QWidget* parent);

 signals:
  void activated();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// What the three windows share: no system menu or close box, centred over
// `centreOver` on each showing, and a return button that gives the main
// window back. Closed by other means (Esc, the system's close key), it gives
// the main window back as well.
class InfoWindow : public QWidget {
  Q_OBJECT
 public:
  InfoWindow(QtUi& ui, Control self, QWidget* centreOver);
  QPushButton* returnButton() const { return returnButton_; }

 protected:
  // Makes the return button with its caption at the given place.
  void addReturnButton(const char* caption, int x, int y, int width);
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  QtUi& ui_;

 private:
  void returnToProgram();
  Control self_;
  QWidget* centreOver_;
  QPushButton* returnButton_ = nullptr;
};

// Form2, "Credits": one row per contributor, the name a link to their page.
class CreditsWindow : public InfoWindow {
  Q_OBJECT
 public:
  CreditsWindow(QtUi& ui, const SiteAddresses& addresses, QWidget* centreOver);
};

// Form4, "About Vellumar": a picture of a star field with the program's
// name, "Version 1.0" with its release date and the maker's name; a button
// to the maker's home page.
class AboutWindow : public InfoWindow {
  Q_OBJECT
 public:
  AboutWindow(QtUi& ui, const SiteAddresses& addresses, QWidget* centreOver);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Form5, "Disclaimers and Copyright".
class DisclaimerWindow : public InfoWindow {
  Q_OBJECT
 public:
  DisclaimerWindow(QtUi& ui, QWidget* centreOver);
};

// "&Credits", "About", "Disclaimers and Copyright": disable the main window
// (Form1) and show Form2, Form4 or Form5. An error shows its text followed by
// "... in procedure Credits1Click." or "... in procedure About1Click." (the
// disclaimer's by its text alone) and gives the main window back, so that it
// is never left disabled without a window to return from. True when shown.
bool showCredits(Ui& ui);
bool showAbout(Ui& ui);
bool showDisclaimer(Ui& ui);

}  // namespace vellumar::ui
