// Mono copies of planes and images that SExtractor or the PixInsight
// treatment cannot read where they lie: a two-dimensional 32-bit float
// image in the primary array, written through cfitsio.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/records.h"

namespace vellumar {

// The physical values (BZERO and BSCALE applied) of one plane (1..planes) of
// the image `layout` describes, as 32-bit floats, read through cfitsio.
// `opened`, when given, receives the identity of the file read (as it was
// when opened). Errors raise OperationError naming the file.
std::vector<float> readPlaneValues(const std::filesystem::path& path, const ImageLayout& layout, int plane,
                                   FileIdentity* opened = nullptr);

// Writes `path` (replacing any file) as a width x height BITPIX -32 image
// holding `values` (width * height of them, row 0 first), with every card
// of `sourceCards` that does not describe the source's own storage: the
// structural keywords (SIMPLE, XTENSION, BITPIX, NAXISn, EXTEND, PCOUNT,
// GCOUNT), the scaling (BZERO, BSCALE, BLANK), the checksums, the
// compression keywords (Z...), WCSAXES and the third axis' WCS keywords are
// left out, so the plate solution and the other keywords stay. Errors
// raise OperationError naming the file.
void writeMonoCopy(const std::filesystem::path& path, const std::vector<std::string>& sourceCards, int32_t width,
                   int32_t height, const std::vector<float>& values);

// True when the card is one that writeMonoCopy leaves out.
bool describesStorage(const std::string& card);

}  // namespace vellumar
