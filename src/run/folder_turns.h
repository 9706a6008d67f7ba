// Taking turns with other Vellumar windows and scripts that work in the same
// program folder (core/folder_lock.h): a run holds the folder from its start
// to its end, and closing holds it while it deletes the temporary copies and
// writes the settings file, so that no run reads what another one wrote.
#pragma once

#include "core/folder_lock.h"
#include "core/state/run_flags.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// How long a run waits for another one in the same program folder.
inline constexpr int runFolderWaitSeconds = 20;
// How long closing waits; it does not hold the window longer.
inline constexpr int closeFolderWaitSeconds = 5;

// holdFolderForRun: takes programFolder into `lock`, waiting up to
// runFolderWaitSeconds while another run holds it; window messages run
// meanwhile. Clears downloadCancel and sexCancel first: either set during
// the wait (the window closing) ends it. True when held.
// Fails: after "Another Vellumar run is using <programFolder>" when the
// wait ran out, silently when it was ended; false then.
bool holdFolderForRun(RunFlags& run, const WorkFolders& folders, Ui& ui, FolderLock& lock);

// holdFolderForClose: as holdFolderForRun for closeFolderWaitSeconds,
// without the message and without touching the cancel flags. True when held.
bool holdFolderForClose(const WorkFolders& folders, Ui& ui, FolderLock& lock);

}  // namespace vellumar
