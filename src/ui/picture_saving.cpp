#include "ui/picture_saving.h"

#include <QBuffer>
#include <QByteArray>

#include "core/errors.h"
#include "core/file_replace.h"
#include "run/replace_question.h"
#include "ui/qt_ui.h"

namespace vellumar::ui {

void writePng(const QPixmap& picture, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG"))
    throw OperationError("Cannot write file \"" + path + "\". The picture could not be made.");
  writeFileAfresh(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

bool savePicture(QtUi& ui, const QPixmap& picture, const std::string& title,
                 const std::string& suggestedName) {
  FileDialogRequest request;
  request.title = title;
  request.filter = "PNG pictures (*.png)";
  request.kind = FileDialogRequest::Kind::save;
  request.suggestedName = suggestedName;
  std::vector<std::string> chosen = ui.askForFiles(request);
  if (chosen.empty()) return false;
  const std::string& path = chosen.front();
  if (!mayReplaceFile(ui, path)) return false;
  try {
    writePng(picture, path);
  } catch (const std::exception& e) {
    ui.showMessage(e.what());
    return false;
  }
  return true;
}

}  // namespace vellumar::ui
