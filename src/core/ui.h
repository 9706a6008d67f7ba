// The Ui port: the one way the logic reaches the window system.
//
// Every operation takes a `Ui&` and uses it to show messages, ask questions,
// change the cursor, let pending window messages run, and read or write the
// controls by name. The Qt front end implements it over real widgets; the
// headless implementation (headless_ui.h) over plain values, for the
// command-line front end and the tests.
#pragma once

#include <string>
#include <vector>

#include "core/controls.h"

namespace vellumar {

// What a file dialog is asked for: its title, its filter in the usual
// "Description (*.ext *.ext)" form, and whether several files may be chosen.
// A dialog that chooses a file to write (`save`) or a folder (`folder`)
// answers with one path that need not exist yet (save) and asks nothing
// about replacing: the operation that writes asks that itself.
struct FileDialogRequest {
  enum class Kind { open, save, folder };
  std::string title;
  std::string filter;
  bool multipleSelection = false;
  Kind kind = Kind::open;
  std::string suggestedName;  // save: the file name offered first
};

class Ui {
 public:
  virtual ~Ui() = default;

  // A plain message box with an OK button. Lines are separated by "\n".
  virtual void showMessage(const std::string& text) = 0;
  // A yes/no question; true for yes.
  virtual bool askYesNo(const std::string& text) = 0;
  // The hourglass (busy) cursor, or the normal one.
  virtual void setBusyCursor(bool busy) = 0;
  // Lets pending window messages run once (clicks on Cancel, repaints).
  virtual void processMessages() = 0;
  // Puts plain text on the clipboard.
  virtual void setClipboardText(const std::string& text) = 0;
  // Opens an address (http, https, mailto) in the system's default handler.
  virtual void openInDefaultHandler(const std::string& address) = 0;
  // Asks for one or more files (or a file to write, or a folder: the
  // request's kind); empty when the user cancels.
  virtual std::vector<std::string> askForFiles(const FileDialogRequest& request) = 0;

  // Controls. Text is the caption of a label, button, panel or menu item, the
  // contents of an edit field, or the lines of a memo joined by "\n".
  virtual std::string text(Control control) const = 0;
  virtual void setText(Control control, const std::string& text) = 0;
  virtual bool checked(Control control) const = 0;
  virtual void setChecked(Control control, bool checked) = 0;
  virtual bool enabled(Control control) const = 0;
  virtual void setEnabled(Control control, bool enabled) = 0;
  virtual bool visible(Control control) const = 0;
  virtual void setVisible(Control control, bool visible) = 0;
  // Gives an edit field the keyboard focus.
  virtual void setFocus(Control control) = 0;
  // Puts an edit field's caret after its last character.
  virtual void moveCaretToEnd(Control control) = 0;
  // Position of a progress bar.
  virtual int position(Control control) const = 0;
  virtual void setPosition(Control control, int position) = 0;
  // Starts or stops an animation control.
  virtual void setAnimating(Control control, bool animating) = 0;
  virtual bool animating(Control control) const = 0;

  // String grids (StringGrid1, StringGrid2): cells are [column][row], row 0
  // holds the column titles.
  virtual int rowCount(Control grid) const = 0;
  virtual void setRowCount(Control grid, int rows) = 0;
  virtual int columnCount(Control grid) const = 0;
  virtual std::string cell(Control grid, int column, int row) const = 0;
  virtual void setCell(Control grid, int column, int row, const std::string& text) = 0;
  // Leaves no cell of the grid selected.
  virtual void clearSelection(Control grid) = 0;
  // The row of the grid's current (selected) cell, from 1; 0 when no star
  // row is current.
  virtual int currentRow(Control grid) const = 0;
  // Makes `row` (from 1) the current row, in the current cell's column (the
  // first when none is current), and brings it into view; 0 leaves none.
  virtual void setCurrentRow(Control grid, int row) = 0;
};

}  // namespace vellumar
