#include "core/headless_ui.h"

#include <stdexcept>

#include "core/control_defaults.h"

namespace vellumar {

namespace {

constexpr int starTableColumns = 9;
constexpr int starTableRows = 10;
constexpr int manualTableColumns = 5;
constexpr int manualTableRows = 10;

}  // namespace

HeadlessUi::HeadlessUi() {
  for (int i = 0; i < controlCount; ++i) {
    ControlDefault d = controlDefault(static_cast<Control>(i));
    controls_[i] = {d.text, d.checked, d.enabled, d.visible, 0, false};
  }
  starTable_.columns = starTableColumns;
  starTable_.rows.assign(starTableRows, std::vector<std::string>(starTableColumns));
  manualTable_.columns = manualTableColumns;
  manualTable_.rows.assign(manualTableRows, std::vector<std::string>(manualTableColumns));
}

void HeadlessUi::showMessage(const std::string& text) {
  events_.push_back({Event::Kind::message, text});
}

bool HeadlessUi::askYesNo(const std::string& text) {
  bool answer = false;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  events_.push_back({Event::Kind::question, text, answer});
  return answer;
}

void HeadlessUi::setBusyCursor(bool busy) {
  busy_ = busy;
  ++busyChanges_;
}

void HeadlessUi::processMessages() {
  ++processCount_;
  if (onProcessMessages) onProcessMessages();
}

void HeadlessUi::setClipboardText(const std::string& text) { clipboard_ = text; }

void HeadlessUi::openInDefaultHandler(const std::string& address) { opened_.push_back(address); }

std::vector<std::string> HeadlessUi::askForFiles(const FileDialogRequest& request) {
  fileDialogs_.push_back(request);
  if (fileAnswers_.empty()) return {};
  std::vector<std::string> files = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return files;
}

std::string HeadlessUi::text(Control c) const { return controls_[static_cast<size_t>(c)].text; }
void HeadlessUi::setText(Control c, const std::string& t) { controls_[static_cast<size_t>(c)].text = t; }
bool HeadlessUi::checked(Control c) const { return controls_[static_cast<size_t>(c)].checked; }
void HeadlessUi::setChecked(Control c, bool v) { controls_[static_cast<size_t>(c)].checked = v; }
bool HeadlessUi::enabled(Control c) const { return controls_[static_cast<size_t>(c)].enabled; }
void HeadlessUi::setEnabled(Control c, bool v) { controls_[static_cast<size_t>(c)].enabled = v; }
bool HeadlessUi::visible(Control c) const { return controls_[static_cast<size_t>(c)].visible; }
void HeadlessUi::setVisible(Control c, bool v) { controls_[static_cast<size_t>(c)].visible = v; }
void HeadlessUi::setFocus(Control c) { focus_ = c; }
void HeadlessUi::moveCaretToEnd(Control c) { caretMoves_.push_back(c); }
int HeadlessUi::position(Control c) const { return controls_[static_cast<size_t>(c)].position; }
void HeadlessUi::setPosition(Control c, int p) { controls_[static_cast<size_t>(c)].position = p; }
void HeadlessUi::setAnimating(Control c, bool a) { controls_[static_cast<size_t>(c)].animating = a; }
bool HeadlessUi::animating(Control c) const { return controls_[static_cast<size_t>(c)].animating; }

HeadlessUi::Grid& HeadlessUi::grid(Control control) {
  return const_cast<Grid&>(static_cast<const HeadlessUi*>(this)->grid(control));
}

const HeadlessUi::Grid& HeadlessUi::grid(Control control) const {
  if (control == Control::StringGrid1) return starTable_;
  if (control == Control::StringGrid2) return manualTable_;
  throw std::invalid_argument(std::string(controlName(control)) + " is not a string grid");
}

int HeadlessUi::rowCount(Control g) const { return static_cast<int>(grid(g).rows.size()); }

void HeadlessUi::setRowCount(Control g, int rows) {
  Grid& gr = grid(g);
  gr.rows.resize(rows < 0 ? 0 : static_cast<size_t>(rows), std::vector<std::string>(gr.columns));
}

int HeadlessUi::columnCount(Control g) const { return grid(g).columns; }

// Like a string grid, a cell outside the table reads as empty and a write
// outside it is ignored.
std::string HeadlessUi::cell(Control g, int column, int row) const {
  const Grid& gr = grid(g);
  if (row < 0 || column < 0 || row >= static_cast<int>(gr.rows.size()) || column >= gr.columns) return {};
  return gr.rows[row][column];
}

void HeadlessUi::setCell(Control g, int column, int row, const std::string& t) {
  Grid& gr = grid(g);
  if (row < 0 || column < 0 || row >= static_cast<int>(gr.rows.size()) || column >= gr.columns) return;
  gr.rows[row][column] = t;
}

void HeadlessUi::clearSelection(Control g) { grid(g).currentRow = 0; }

int HeadlessUi::currentRow(Control g) const {
  const Grid& gr = grid(g);
  return gr.currentRow < static_cast<int>(gr.rows.size()) ? gr.currentRow : 0;
}

void HeadlessUi::setCurrentRow(Control g, int row) {
  Grid& gr = grid(g);
  gr.currentRow = row > 0 && row < static_cast<int>(gr.rows.size()) ? row : 0;
}

std::vector<std::string> HeadlessUi::messages() const {
  std::vector<std::string> out;
  for (const Event& e : events_)
    if (e.kind == Event::Kind::message) out.push_back(e.text);
  return out;
}

std::vector<std::string> HeadlessUi::questions() const {
  std::vector<std::string> out;
  for (const Event& e : events_)
    if (e.kind == Event::Kind::question) out.push_back(e.text);
  return out;
}

}  // namespace vellumar
