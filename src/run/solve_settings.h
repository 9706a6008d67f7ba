// The plate solve's two settings, "astrometryIndexFolder" (the folder of
// astrometry.net's index files) and "solveSeconds" (the time bound): read
// from the settings file at start-up, shown and changed in the solve's
// dialog, and written at close only when the user changed them there, so
// that a settings file of a user who never does stays as it is.
#pragma once

#include <string>

#include "core/ini_file.h"
#include "core/state/plate_solving.h"
#include "core/ui.h"

namespace vellumar {

// The most seconds a solve may be given.
inline constexpr int longestSolveSeconds = 3600;

// solveSecondsInForce: the plate solve's time limit in seconds, the
// settings file's solveSeconds or, without one, 120.
int solveSecondsInForce(const PlateSolving& solving);

// readSolveSettings: section "Vellumar" of `file` into `solving`:
// "astrometryIndexFolder" (its text; empty or missing: Debian's folder) into
// indexFolder, "solveSeconds" (a whole number 1..3600; missing: the default
// of 120) into solveSeconds; settingsChanged false. The value "ERROR" counts
// as missing. A solveSeconds that is no such number shows "The solveSeconds
// "<text>" in VellNOMAD.ini is not a whole number of seconds from 1 to
// 3600.\nA plate solve is given 120 seconds." and counts as missing. The
// folder is checked when a solve uses it (checkIndexFolder).
void readSolveSettings(PlateSolving& solving, Ui& ui, const IniFile& file, const char* section);

// writeSolveSettings: when the user changed them (settingsChanged),
// "astrometryIndexFolder" (empty for Debian's) and "solveSeconds" into the
// section of `file`, in that order after the keys already there; otherwise
// nothing.
void writeSolveSettings(const PlateSolving& solving, IniFile& file, const char* section);

// checkIndexFolder: true for an empty folder (Debian's) or one
// astrometry.net can be given (indexConfigText); otherwise shows that
// refusal ("The index folder "<folder>" must be an absolute path.", ...)
// and gives false.
bool checkIndexFolder(Ui& ui, const std::string& folder);

// fillSolveSettingsFields: solveIndex := indexFolder, solveTime := the
// seconds in force ("120" unless set).
void fillSolveSettingsFields(const PlateSolving& solving, Ui& ui);

// takeSolveSettingsFields: the dialog's solveIndex and solveTime into
// `solving`, settingsChanged when either differs from what it held. False,
// `solving` unchanged, after checkIndexFolder's message, or after "The time
// limit "<text>" is not a whole number of seconds from 1 to 3600." for
// solveTime.
bool takeSolveSettingsFields(PlateSolving& solving, Ui& ui);

}  // namespace vellumar
