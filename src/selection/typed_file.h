// What a path typed into a file field names, before it is read as a FITS
// image: a typing mistake is told as such, in one message, rather than as
// the header reader's failure.
#pragma once

#include <string>

#include "core/controls.h"
#include "core/ui.h"

namespace vellumar {

// checkTypedFile: whether `path`, typed into the file field `field` (Edit1,
// Edit2, Edit3 or Edit5), names a file (a regular file, or a link to one).
// When nothing is there, or a folder, a named pipe, a socket or a device,
// shows one message that says so and names the field as the window labels
// it ("Red", "Green", "Blue", or Label28's caption for Edit5, "WCS File" or
// "Sum File"), and gives false. A path that cannot be looked at (a folder
// on the way that may not be read) counts as a file here: reading it gives
// the reason.
bool checkTypedFile(Ui& ui, Control field, const std::string& path);

}  // namespace vellumar
