// vellumar: the colour calibration in its window.
#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vellumar");

  // The program's folder is the executable's: the settings file, the
  // catalogue answer and the temporary copies live beside it, with the files
  // the program ships.
  std::filesystem::path folder = QApplication::applicationDirPath().toStdString();

  vellumar::StartupOptions options;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) options.parameters.push_back(arguments[i].toStdString());

  vellumar::ui::MainWindow window(folder, folder);
  window.start(options);
  return app.exec();
}
