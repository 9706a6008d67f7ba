// vellumar: the colour calibration in its window (--help and --version
// print and end before it opens).
#include <QApplication>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/program_folders.h"
#include "ui/main_window.h"
#include "ui/program_options.h"

int main(int argc, char** argv) {
  // A write beyond a file-size limit (ulimit -f) fails with its reason
  // ("File too large"), reported like a full disk, rather than ending the
  // program half way through a save.
  std::signal(SIGXFSZ, SIG_IGN);
  // --help and --version are answered before the toolkit looks for a display.
  if (const std::optional<std::string> text = vellumar::ui::informationAsked({argv + 1, argv + argc})) {
    std::cout << *text;
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vellumar");

  // The settings file, the catalogue answer and the temporary copies live
  // beside the executable when it can be written there, otherwise in the
  // user's own folders; the shipped files beside it or in the installed data
  // folder.
  const vellumar::ProgramFolders folders =
      vellumar::findProgramFolders(QApplication::applicationDirPath().toStdString());

  vellumar::StartupOptions options;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) options.parameters.push_back(arguments[i].toStdString());

  vellumar::ui::MainWindow window(folders);
  window.start(options);
  return app.exec();
}
