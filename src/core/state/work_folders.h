// The folders the program works in: where its working files, its settings
// file and the files it ships lie. Written once by the front ends before
// start-up (the window from findProgramFolders, vellumar-cli's --folder);
// read by every operation that makes or reads a program file.
#pragma once

#include <filesystem>

namespace vellumar {

struct WorkFolders {
  // The program's folder: "vizier.tsv", temporary copies, SExtractor's
  // catalogues and configuration, and the settings file unless
  // settingsFolder names another. The executable's folder when it can be
  // written, else the user's cache folder (findProgramFolders); a folder of
  // their own for the headless front end's --folder and the tests.
  std::filesystem::path programFolder;
  // The folder of the settings file "VellNOMAD.ini"; empty: programFolder.
  std::filesystem::path settingsFolder;
  // Where the files the program ships (SExtractor's launcher and
  // configuration) lie: beside the executable, or the installed data folder.
  std::filesystem::path shippedFolder;
};

}  // namespace vellumar
