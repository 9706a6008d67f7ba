// Loaded values held in 16 bits where they fit: half the memory to fill and
// to read. A channel whose format cannot tell beforehand (scaled, 32 and
// 64-bit, floating-point data, whatever the values turn out to be) starts
// narrow and is loaded again in 32 bits once a value that does not fit
// turns up; every value reads the same in either storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/pixel_array.h"

namespace vellumar::loading {

// The storage every loaded value of low .. high fits: uint16 within
// 0 .. 65535, else int16 within -32768 .. 32767; nothing when neither holds
// the whole range.
std::optional<PixelStorage> storageHolding(double low, double high);

// storeIfTheyFit: values[0 .. count - 1] stored as elements of `storage`
// from `into` on (any value for int32); false, and nothing stored, when one
// of them lies outside what the storage holds. Built for the processor's
// widest vectors.
bool storeIfTheyFit(const int32_t* values, size_t count, PixelStorage storage, void* into);

}  // namespace vellumar::loading
