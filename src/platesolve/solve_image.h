// The image astrometry.net is given to solve: the colour images themselves
// (the sum of their channels, so the solution is in their own pixel frame)
// or the chosen plate-solved image. The user's files are only read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/pixel_array.h"
#include "core/records.h"

namespace vellumar {

// writeChannelSum: writes a FITS image at `path` (written afresh and renamed
// into place, FreshFile) of width × height 32-bit floats, each the sum of that pixel in every
// channel (column x and row y from 0 at x + y * width, rows as stored, so
// the solution is in the channels' frame). No plate solution keywords.
// A channel may hold more values than width × height (a loader keeps the
// file's padding after the image): they are left out.
// Raises OperationError when a channel holds fewer ("The images to solve
// differ in size.", also for no channel at all) or the file cannot be
// written (writeFloatPlanes' "Cannot write file ...").
void writeChannelSum(const std::vector<const PixelArray*>& channels, int32_t width, int32_t height,
                     const std::filesystem::path& path);

// imageToSolve: the file solve-field is given for the chosen image `file`
// whose pixels lie as `layout` says: the file itself when its primary array
// holds its only plane, uncompressed; otherwise (a plane of a colour image,
// an extension, a tile-compressed image) that plane read and written as 32-
// bit floats to `copy` (written afresh), which is then given.
// Raises OperationError when the plane cannot be read or the copy written.
std::filesystem::path imageToSolve(const std::filesystem::path& file, const ImageLayout& layout,
                                   const std::filesystem::path& copy);

}  // namespace vellumar
