// The peak of a run of pixel elements (ChannelPeak: largest, smallest, how
// many reach the largest) in each storage, and the peak of runs joined. The
// loops are built for the processor's widest vectors (core/widest_vectors.h:
// unsigned 16-bit minimum and maximum need SSE4.1, which the x86-64
// baseline lacks); every build gives the same figures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pixel_array.h"

namespace vellumar {

ChannelPeak peakOfElements(const uint16_t* elements, size_t count);
ChannelPeak peakOfElements(const int16_t* elements, size_t count);
ChannelPeak peakOfElements(const int32_t* elements, size_t count);

// `count` elements of `storage` from `elements`.
ChannelPeak peakOfElements(PixelStorage storage, const void* elements, size_t count);

// Adds the peak of the next run (in the array's order) to `peak`; a run
// without values (pixels 0) changes nothing.
void joinPeak(ChannelPeak& peak, const ChannelPeak& next);

}  // namespace vellumar
