// The header and download viewer (Form3 with its memo Form3_Memo1) and the
// position copy of the main window.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// "&WCS Header": shows the WCS image's header in Form3, captioned with Edit5.
// The memo is a cache: it is filled only when empty (the window empties it
// when it closes), so a header left open stays while the caption follows
// Edit5. Without a WCS header: "Cannot find the FITS header.".
void Setup1Click(CalibrationState& state, Ui& ui);

// "&Last Data Download": shows the file dataFileName in Form3, or "No file
// available." when there is none (dataFileName is empty before the first
// download attempt of this start).
void showLastDownload(CalibrationState& state, Ui& ui);

// Form3 closed: its memo is emptied.
void Form3Close(Ui& ui);

// Double-click on raLabel: puts "raLabel decLabel" on the clipboard and says so.
void raLabelDblClick(Ui& ui);

}  // namespace vellumar
