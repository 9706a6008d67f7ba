// Recognising the pixel format, the colour filter and PixInsight data.
#pragma once

#include <string>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The pixel-format tests on the slot's kept header.
bool unsigned16Bit(CalibrationState& state, Ui& ui, int slot);  // also sets imageInfo[slot].bzero
bool signed16BitFile(CalibrationState& state, Ui& ui, int slot);
bool float32File(CalibrationState& state, Ui& ui, int slot);
bool integer32File(CalibrationState& state, Ui& ui, int slot);

// The pixel-format code 0..4 (formatUnsigned16, ...) of the slot's header.
int32_t getTypeofFile(CalibrationState& state, Ui& ui, int slot);

// redIndex, greenIndex or blueIndex after the file's FILTER keyword (read
// from the file itself), 0 when none applies.
int32_t filterColor(CalibrationState& state, Ui& ui, const std::string& path);

// True when the WCS image is PixInsight data (PROGRAM names PixInsight and
// CD1_1 is present; this ticks forcePixInsight), or when forcePixInsight is
// ticked.
bool isPixInsight(CalibrationState& state, Ui& ui);

}  // namespace vellumar
