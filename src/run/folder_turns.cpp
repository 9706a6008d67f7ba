#include "run/folder_turns.h"

#include <chrono>

namespace vellumar {

bool holdFolderForRun(CalibrationState& state, Ui& ui, FolderLock& lock) {
  state.run.downloadCancel = false;
  state.run.sexCancel = false;
  FolderLock::Outcome outcome =
      lock.lock(state.folders.programFolder, std::chrono::seconds(runFolderWaitSeconds), [&] {
        ui.processMessages();
        return !state.run.downloadCancel && !state.run.sexCancel;
      });
  if (outcome == FolderLock::Outcome::busy)
    ui.showMessage("Another Vellumar run is using " + state.folders.programFolder.string());
  return outcome == FolderLock::Outcome::held;
}

bool holdFolderForClose(const CalibrationState& state, Ui& ui, FolderLock& lock) {
  return lock.lock(state.folders.programFolder, std::chrono::seconds(closeFolderWaitSeconds), [&] {
           ui.processMessages();
           return true;
         }) == FolderLock::Outcome::held;
}

}  // namespace vellumar
