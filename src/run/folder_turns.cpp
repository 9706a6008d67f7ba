#include "run/folder_turns.h"

#include <chrono>

namespace vellumar {

bool holdFolderForRun(RunFlags& run, const WorkFolders& folders, Ui& ui, FolderLock& lock) {
  run.downloadCancel = false;
  run.sexCancel = false;
  FolderLock::Outcome outcome =
      lock.lock(folders.programFolder, std::chrono::seconds(runFolderWaitSeconds), [&] {
        ui.processMessages();
        return !run.downloadCancel && !run.sexCancel;
      });
  if (outcome == FolderLock::Outcome::busy)
    ui.showMessage("Another Vellumar run is using " + folders.programFolder.string());
  return outcome == FolderLock::Outcome::held;
}

bool holdFolderForClose(const WorkFolders& folders, Ui& ui, FolderLock& lock) {
  return lock.lock(folders.programFolder, std::chrono::seconds(closeFolderWaitSeconds), [&] {
    ui.processMessages();
    return true;
  }) == FolderLock::Outcome::held;
}

}  // namespace vellumar
