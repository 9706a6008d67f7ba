#include "fits/value_peaks.h"

#include <algorithm>

#include "core/widest_vectors.h"

namespace vellumar {

namespace {

// Two passes over the run (the range, then the count at the top), each one
// the compiler turns into whole vectors: the run is short enough to stay in
// the cache between them.
template <class T>
[[gnu::always_inline]] inline ChannelPeak peakOfRun(const T* elements, size_t count) {
  ChannelPeak peak;
  peak.pixels = count;
  if (count == 0) return peak;
  T largest = elements[0], smallest = elements[0];
  for (size_t i = 1; i < count; ++i) {
    largest = std::max(largest, elements[i]);
    smallest = std::min(smallest, elements[i]);
  }
  size_t atLargest = 0;
  for (size_t i = 0; i < count; ++i) atLargest += elements[i] == largest;
  peak.maximum = largest;
  peak.minimum = smallest;
  peak.atMaximum = atLargest;
  return peak;
}

}  // namespace

VELLUMAR_WIDEST_VECTORS ChannelPeak peakOfElements(const uint16_t* elements, size_t count) {
  return peakOfRun(elements, count);
}

VELLUMAR_WIDEST_VECTORS ChannelPeak peakOfElements(const int16_t* elements, size_t count) {
  return peakOfRun(elements, count);
}

VELLUMAR_WIDEST_VECTORS ChannelPeak peakOfElements(const int32_t* elements, size_t count) {
  return peakOfRun(elements, count);
}

ChannelPeak peakOfElements(PixelStorage storage, const void* elements, size_t count) {
  switch (storage) {
    case PixelStorage::uint16: return peakOfElements(static_cast<const uint16_t*>(elements), count);
    case PixelStorage::int16: return peakOfElements(static_cast<const int16_t*>(elements), count);
    default: return peakOfElements(static_cast<const int32_t*>(elements), count);
  }
}

void joinPeak(ChannelPeak& peak, const ChannelPeak& next) {
  if (next.pixels == 0) return;
  if (peak.pixels == 0) {
    peak = next;
    return;
  }
  if (next.maximum > peak.maximum) {
    peak.maximum = next.maximum;
    peak.atMaximum = next.atMaximum;
  } else if (next.maximum == peak.maximum) {
    peak.atMaximum += next.atMaximum;
  }
  peak.minimum = std::min(peak.minimum, next.minimum);
  peak.pixels += next.pixels;
}

}  // namespace vellumar
