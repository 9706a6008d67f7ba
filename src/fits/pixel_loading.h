// Loading the pixels of the three colour channels into imageData[1..3] as
// 32-bit signed integers, one loader per pixel format, and the scaled
// temporary copies of PixInsight floating-point data.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

bool loadAllImageData(CalibrationState& state, Ui& ui);         // unsigned 16-bit
bool loadAllImageDataFloat32(CalibrationState& state, Ui& ui);  // 32-bit float
bool loadAllImageDataInt32(CalibrationState& state, Ui& ui);    // 32-bit integer
bool loadAllImageDataFloat16(CalibrationState& state, Ui& ui);  // signed 16-bit

// Writes tempFileNames[1..3] in the program's folder: the PixInsight images
// scaled by 65000. False (with a message) when a channel exceeds 1.0.
bool copyTimes40k(CalibrationState& state, Ui& ui);

// The refusal of 32-bit integer PixInsight images.
void showPixInsightIntegerMessage(Ui& ui);

}  // namespace vellumar
