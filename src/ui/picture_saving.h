// "Save Picture…" of the plot and map windows: a save dialog through the Ui
// port, then the window's picture as PNG.
#pragma once

#include <QPixmap>
#include <string>

namespace vellumar::ui {

class QtUi;

// Asks for a file (offering `suggestedName`), asks before replacing an
// existing one, and writes `picture` as PNG. A failure shows
// "Cannot write file ..." with the reason. True when written.
bool savePicture(QtUi& ui, const QPixmap& picture, const std::string& title, const std::string& suggestedName);

// Writes `picture` to `path` as PNG, replacing the file in one step. Raises
// OperationError ("Cannot write file ...") on failure.
void writePng(const QPixmap& picture, const std::string& path);

}  // namespace vellumar::ui
