/*
 * Holds the advice for a run without usable stars; showNoUsefulStars passes the text from
 * noUsefulStarsText to the Ui as one message, line breaks included.
 */
#include "core/common_messages.h"

namespace vellumar {

std::string noUsefulStarsText() {
  return "No useful stars where found.\n"
         "To increase the star count try...\n"
         "\n"
         "Increasing the range for Magnitude Min/Max... or\n"
         "Lowering the Dead Zone Border size... or\n"
         "Lowering the Min. Star Value... or\n"
         "Try changing the \"Flip Data Vertically\" setting. ";
}

void showNoUsefulStars(Ui& ui) { ui.showMessage(noUsefulStarsText()); }

}  // namespace vellumar
