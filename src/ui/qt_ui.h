// The Ui port over real Qt widgets: every control is the widget (or menu
// action) whose object name is the control's name. Messages are message
// boxes with OK, questions yes/no boxes, the busy cursor the application's
// override cursor, window messages QCoreApplication::processEvents, the
// default handler QDesktopServices, the file dialog QFileDialog.
//
// String grids are QTableWidgets whose horizontal header is the fixed row 0:
// cell(grid, column, 0) reads and writes the header, row r of the port is
// row r - 1 of the widget.
//
// A control that has no widget in this build (a window not shown by it) keeps
// plain values like the headless port, so the logic's reads and writes of it
// stay consistent.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/ui.h"

class QWidget;

namespace vellumar::ui {

class QtUi : public Ui {
 public:
  // `mainWindow` owns every other window: message boxes and file dialogs are
  // shown over it unless a MessageOwner names another window, and each
  // secondary window is shown in front of it.
  explicit QtUi(QWidget* mainWindow);

  // While it lives, the message boxes and file dialogs of the commands run
  // belong to `window` (a secondary window whose own command runs) and open
  // in front of it; when they close, `window` is the active window again.
  class MessageOwner {
   public:
    MessageOwner(QtUi& ui, QWidget* window);
    ~MessageOwner();
    MessageOwner(const MessageOwner&) = delete;
    MessageOwner& operator=(const MessageOwner&) = delete;

   private:
    QtUi& ui_;
  };

  // Makes `window` (a window of the program's own) owned by the main window:
  // its transient window, above it whatever the window manager does with
  // the main window, and staying on top exactly when the main window does.
  // A change of stay-on-top hides a shown window; show it again.
  void ownWindow(QWidget* window);

  // Makes `object` the control's widget, menu, action or window.
  void bind(Control control, QObject* object);
  QObject* object(Control control) const;
  // Applies the control's initial text, check, enabled and visible state.
  void applyDefault(Control control);

  // The folder the next file dialog opens in: the folder of the file last
  // chosen in any of the four file fields (by a dialog or typed), while it
  // exists; before that the working folder, which the start-up set to the
  // folder of the last session's red image (the settings' lastPath).
  std::string dialogFolder() const;
  // Notes the folder of `path` as the one last used, when `path` names an
  // existing file; anything else (a prompt, an empty text) is ignored.
  void rememberFolderOf(const std::string& path);

  // Answers file dialogs instead of showing QFileDialog, when set (tests).
  std::function<std::vector<std::string>(const FileDialogRequest&)> fileDialogHook;
  // Every message and question text, in the order shown.
  const std::vector<std::string>& shownTexts() const { return shown_; }

  void showMessage(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  void setBusyCursor(bool busy) override;
  void processMessages() override;
  void setClipboardText(const std::string& text) override;
  void openInDefaultHandler(const std::string& address) override;
  std::vector<std::string> askForFiles(const FileDialogRequest& request) override;

  std::string text(Control control) const override;
  void setText(Control control, const std::string& text) override;
  bool checked(Control control) const override;
  void setChecked(Control control, bool checked) override;
  bool enabled(Control control) const override;
  void setEnabled(Control control, bool enabled) override;
  bool visible(Control control) const override;
  void setVisible(Control control, bool visible) override;
  void setFocus(Control control) override;
  void moveCaretToEnd(Control control) override;
  int position(Control control) const override;
  void setPosition(Control control, int position) override;
  void setAnimating(Control control, bool animating) override;
  bool animating(Control control) const override;

  int rowCount(Control grid) const override;
  void setRowCount(Control grid, int rows) override;
  int columnCount(Control grid) const override;
  std::string cell(Control grid, int column, int row) const override;
  void setCell(Control grid, int column, int row, const std::string& text) override;
  void clearSelection(Control grid) override;
  int currentRow(Control grid) const override;
  void setCurrentRow(Control grid, int row) override;

 private:
  struct Plain {
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    int position = 0;
    bool animating = false;
  };
  Plain& plain(Control c) { return plain_[static_cast<size_t>(c)]; }
  const Plain& plain(Control c) const { return plain_[static_cast<size_t>(c)]; }

  // The window a message box or file dialog belongs to now.
  QWidget* owner() const;
  // Shows a window of the program's own in front of the window that owns it:
  // owned by the main window (ownWindow), raised and made the active window.
  void showInFront(QWidget* window);

  QWidget* dialogParent_;
  std::vector<QPointer<QWidget>> owners_;
  std::array<QPointer<QObject>, controlCount> objects_{};
  std::array<Plain, controlCount> plain_{};
  std::vector<std::string> shown_;
  std::string lastFolder_;
  bool busy_ = false;
};

}  // namespace vellumar::ui
