// Messages that several steps of a run show.
#pragma once

#include <string>

#include "core/ui.h"

namespace vellumar {

// noUsefulStarsText: the "no useful stars" advice ("No useful stars where
// found.\n..."), which a run shows when it ends without a usable star.
std::string noUsefulStarsText();
// showNoUsefulStars: that advice as a message.
void showNoUsefulStars(Ui& ui);

}  // namespace vellumar
