// The texts, check marks and states with which the windows first show their
// controls. Both front ends build their controls from this one table.
#pragma once

#include <string>

#include "core/controls.h"

namespace vellumar {

struct ControlDefault {
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
};

// controlDefault: what `control` shows when its window is first shown (an
// empty text, unchecked, enabled and visible unless the table says
// otherwise). Never fails.
ControlDefault controlDefault(Control control);

}  // namespace vellumar
