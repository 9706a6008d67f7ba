// The scaled forms of the loaded values: normalised floating-point data (0..1
// standing for 0..65535) loaded times 65535, 8-bit data (0..255 standing for
// 0..65535) loaded times 257; and the choice between normalised data and
// data in ADU.
#pragma once

#include <optional>

#include "core/ui.h"
#include "fits/float_values.h"

namespace vellumar::loading {

// Normalised floating-point data: 0..1 standing for 0..65535.
inline constexpr double normalisedScale = 65535.0;
// 8-bit data: 0..255 standing for 0..65535.
inline constexpr double eightBitScale = 257.0;

// How the floating-point data just loaded are to be read, from their census
// (float_values.h): nothing, after the message naming the cause, for a
// channel without a value and for data neither normalised nor in ADU. Without
// the range counted (PixInsight data, already scaled) they are as they are.
std::optional<FloatScale> dataScale(Ui& ui, const ChannelCensus& census, bool rangeCounted);

}  // namespace vellumar::loading
