// A copy of a FITS image with its rows in reverse order: the copy's row r
// (from 0) holds the source's row NAXIS2 - 1 - r, in every plane of a cube.
// SExtractor measures mirrored colour images against a detection image so
// copied into their frame.
#pragma once

#include <filesystem>

namespace vellumar {

// Writes target (replacing it) from source: the header records unchanged,
// then the primary array with the rows of each NAXIS1 x NAXIS2 plane
// reversed, padded with zero bytes to a whole 2880-byte record. Raises
// OperationError when the file cannot be read or written, when its header
// has no END card, when BITPIX, NAXIS or an NAXISn is missing or not a
// valid value, or when the file is shorter than its array.
void writeRowFlippedCopy(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vellumar
