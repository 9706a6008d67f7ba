// The header and download viewer (Form3 with its memo Form3_Memo1) and the
// position copy of the main window.
#pragma once

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/ui.h"

namespace vellumar {

// showWcsHeader ("&WCS Header", Setup1): shows Form3 captioned with Edit5's
// text and, when its memo Form3_Memo1 is empty, the cards of the WCS image's
// header in it, one a line. A memo left filled (the window empties it on
// closing) stays as it is.
// Fails: without a WCS header, "Cannot find the FITS header."; an error
// raised shows its text followed by "\nCannot find the FITS header.".
void showWcsHeader(const ChosenImages& images, Ui& ui);

// showLastDownload ("&Last Data Download"): shows Form3 captioned with
// dataFileName and that file's lines in Form3_Memo1 (core/text_lines.h).
// Fails: "No file available." when dataFileName is empty (no download
// attempted since the start) or names no regular file; a file that cannot be
// read shows the error's text.
void showLastDownload(const CatalogueStars& catalogue, Ui& ui);

// closeHeaderViewer (Form3 closing): Form3_Memo1 emptied, Form3 hidden.
void closeHeaderViewer(Ui& ui);

// copyPositionToClipboard (a double-click on raLabel): puts raLabel's and
// decLabel's texts, joined by a blank, on the clipboard and says so in a
// message.
void copyPositionToClipboard(Ui& ui);

}  // namespace vellumar
