/*
 * Translates between Control values and their names; the name table and the enum expand the same
 * list, so a control's value is its index in the table.
 */
#include "core/controls.h"

#include <array>

namespace vellumar {

namespace {

constexpr std::array<std::string_view, controlCount> names = {
#define VELLUMAR_CONTROL_NAME(name) #name,
    VELLUMAR_CONTROLS(VELLUMAR_CONTROL_NAME)
#undef VELLUMAR_CONTROL_NAME
};

}  // namespace

std::string_view controlName(Control control) {
  return names[static_cast<size_t>(control)];
}

std::string_view controlObjectName(Control control) {
  std::string_view name = controlName(control);
  if (name.substr(0, 4) == "Form") {
    size_t underscore = name.find('_');
    // The windows' own names, such as "Form6", have no underscore and are returned whole.
    if (underscore != std::string_view::npos) return name.substr(underscore + 1);
  }
  return name;
}

std::optional<Control> controlByName(std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    // The cast holds because the enumerators count up from 0 without gaps.
    if (names[i] == name) return static_cast<Control>(i);
  }
  return std::nullopt;
}

}  // namespace vellumar
