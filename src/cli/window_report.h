// What vellumar-cli prints at the end: every message and question in the
// order shown, then the window — each control's text, check and enabled
// state (the plate solving's controls only when they show something else
// than at the start), the state members a user asks for, and the star table
// — as text or as one JSON object. The Catalogue menu's controls and the
// member "catalogue" are listed only while Gaia is chosen or its stars are in
// hand (gaiaInPlay): with NOMAD alone a report is the same as before there
// was a choice.
#pragma once

#include <ostream>

#include "core/calibration_state.h"
#include "core/headless_ui.h"

namespace vellumar::cli {

// printTextReport, printJsonReport: the report of the window at the end.
// They take the whole state: its state section shows members of six of its
// parts (the menu settings, the re-use keys, the chosen images, the plate,
// the catalogue stars and the results), the ones a user asks after.
void printTextReport(std::ostream& out, const CalibrationState& state, const HeadlessUi& ui);
void printJsonReport(std::ostream& out, const CalibrationState& state, const HeadlessUi& ui);

// jsonString: a JSON string literal of the text: well-formed UTF-8 passed
// through; quotes, backslashes and control characters escaped; every byte
// that is no part of a well-formed UTF-8 sequence written as \u00XX, the
// character of its value (Latin-1's reading), so the output is valid UTF-8
// whatever the bytes. Never fails.
std::string jsonString(const std::string& text);

}  // namespace vellumar::cli
