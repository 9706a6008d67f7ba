// Messages that several steps of a run show.
#pragma once

#include <string>

#include "core/ui.h"

namespace vellumar {

// The "no useful stars" advice, shown when a run ends without a usable star.
std::string noUsefulStarsText();
void showNoUsefulStars(Ui& ui);

}  // namespace vellumar
