// The error document of an IVOA TAP service: a VOTable whose results
// RESOURCE holds <INFO name="QUERY_STATUS" value="ERROR">message</INFO>,
// sent instead of the answer when a query fails (with an HTTP error status
// or, by older services, with 200).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar {

// The longest service message passed on to the user; a longer one is cut
// and ends in "...".
inline constexpr size_t longestTapMessage = 400;

// tapErrorMessage: the message of a TAP error document: the text of the
// first INFO element named QUERY_STATUS with the value ERROR (attributes in
// any order, either quote), inside a VOTABLE element; its character
// references and the five XML entities decoded, runs of white space and
// control characters made one blank, trimmed, cut at longestTapMessage.
// "(no message)" for an empty element. Nothing when `document` is no such
// document (no VOTABLE, no such INFO, a QUERY_STATUS of OK or OVERFLOW).
std::optional<std::string> tapErrorMessage(std::string_view document);

// tapErrorInFile: tapErrorMessage of the first 64 KB of `file` (an error
// document is short; an answer may be large). Nothing when the file cannot
// be read.
std::optional<std::string> tapErrorInFile(const std::filesystem::path& file);

}  // namespace vellumar
