// The manual page of vellumar-cli, its option list made from the action
// table (cli/action_table.h) as --help is, so that the two cannot differ.
#pragma once

#include <string>
#include <string_view>

namespace vellumar::cli {

// The line of the page's template that the option list takes the place of.
inline constexpr std::string_view manPageOptionsMarker = ".\\\" the options of the action table";

// The option list in roff: one tagged paragraph per row of the action
// table, in its order, the option and its argument as --help shows them
// (the option bold, an argument name italic, accepted words plain) and the
// row's help below; the text escaped for roff.
std::string manPageOptions();

// The page: `pageTemplate` with each line that reads manPageOptionsMarker
// replaced by manPageOptions(). Raises std::invalid_argument when the
// template holds no such line.
std::string manPageFrom(std::string_view pageTemplate);

}  // namespace vellumar::cli
