// The Ui port over plain values: the command-line front end and the tests.
//
// It records every message and question in the order shown, answers questions
// from a queue (no when the queue is empty: it never says yes on its own), and
// answers file dialogs from a second queue (cancelled when empty).
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ui.h"

namespace vellumar {

class HeadlessUi : public Ui {
 public:
  struct ControlValue {
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    int position = 0;
    bool animating = false;
  };

  // One shown message or asked question, in order.
  struct Event {
    enum class Kind { message, question };
    Kind kind;
    std::string text;
    bool answer = false;  // questions only
  };

  // The main window's controls with their texts, checks, enabled and visible
  // states as the window first shows them; the star table with 9 columns and
  // 10 rows, the calculator's table with 5 columns and 10 rows.
  HeadlessUi();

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

  // --- what a test or script sets up ---
  void queueAnswer(bool yes) { answers_.push_back(yes); }
  void queueFiles(std::vector<std::string> files) { fileAnswers_.push_back(std::move(files)); }
  // Called on every processMessages(): lets a test act "while the window
  // runs", for example press Cancel in the middle of a download.
  std::function<void()> onProcessMessages;

  // --- what a test or script reads back ---
  const std::vector<Event>& events() const { return events_; }
  std::vector<std::string> messages() const;
  std::vector<std::string> questions() const;
  const std::vector<FileDialogRequest>& fileDialogs() const { return fileDialogs_; }
  const std::vector<std::string>& openedAddresses() const { return opened_; }
  const std::string& clipboard() const { return clipboard_; }
  bool busyCursor() const { return busy_; }
  int busyCursorChanges() const { return busyChanges_; }
  int processMessagesCount() const { return processCount_; }
  Control focusedControl() const { return focus_; }
  const std::vector<Control>& caretMovedToEnd() const { return caretMoves_; }
  void clearEvents() { events_.clear(); }

 private:
  struct Grid {
    int columns = 0;
    std::vector<std::vector<std::string>> rows;  // rows[row][column]
    int currentRow = 0;
  };
  Grid& grid(Control control);
  const Grid& grid(Control control) const;

  std::array<ControlValue, controlCount> controls_;
  Grid starTable_;
  Grid manualTable_;
  std::vector<Event> events_;
  std::deque<bool> answers_;
  std::deque<std::vector<std::string>> fileAnswers_;
  std::vector<FileDialogRequest> fileDialogs_;
  std::vector<std::string> opened_;
  std::vector<Control> caretMoves_;
  std::string clipboard_;
  Control focus_ = Control::Form1;
  bool busy_ = false;
  int busyChanges_ = 0;
  int processCount_ = 0;
};

}  // namespace vellumar
