#include "run/folder_turns.h"

#include <chrono>

namespace vellumar {

bool holdFolderForRun(CalibrationState& state, Ui& ui, FolderLock& lock) {
  state.downloadCancel = false;
  state.sexCancel = false;
  FolderLock::Outcome outcome =
      lock.lock(state.programFolder, std::chrono::seconds(runFolderWaitSeconds), [&] {
        ui.processMessages();
        return !state.downloadCancel && !state.sexCancel;
      });
  if (outcome == FolderLock::Outcome::busy)
    ui.showMessage("Another Vellumar run is using " + state.programFolder.string());
  return outcome == FolderLock::Outcome::held;
}

bool holdFolderForClose(const CalibrationState& state, Ui& ui, FolderLock& lock) {
  return lock.lock(state.programFolder, std::chrono::seconds(closeFolderWaitSeconds), [&] {
           ui.processMessages();
           return true;
         }) == FolderLock::Outcome::held;
}

}  // namespace vellumar
