/*
 * Asks whether to solve the plate of a chosen image and, on a yes, leaves the request in
 * solving.asked without starting any solving itself.
 */
#include "selection/solve_question.h"

#include "fits/header_cards.h"

namespace vellumar {

void askToSolvePlate(PlateSolving& solving, const ChosenImages& images, Ui& ui, int slot) {
  const std::string& path = images.imageInfo[slot].fileName;
  // Stands in for a header that was not read, so the keyword test and the copy of the cards need
  // no null check.
  static const std::vector<std::string> noCards;
  const std::vector<std::string>& cards = images.fitsHeaders[slot] ? *images.fitsHeaders[slot] : noCards;
  const std::string image =
      slot == wcsIndex ? "The " + ui.text(Control::Label28) : std::string("The Red image");
  const char* reason = holdsPlateSolutionKeywords(cards) ? "its plate solution keywords cannot be used"
                                                         : "its header holds no plate solution";
  if (!ui.askYesNo(image + " \"" + path + "\" has no usable plate solution (" + reason +
                   ").\nSolve its plate here with astrometry.net?"))
    return;
  // Only the plate-solved slot fills in file and layout; for another slot both keep their
  // defaults. A no returns before this, leaving an earlier request untouched.
  AskedSolve asked;
  if (slot == wcsIndex) {
    asked.file = path;
    asked.layout = images.imageLayouts[slot];
  }
  asked.cards = cards;
  solving.asked = std::move(asked);
}

}  // namespace vellumar
