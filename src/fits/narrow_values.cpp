#include "fits/narrow_values.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/widest_vectors.h"

namespace vellumar::loading {

namespace {

VELLUMAR_WIDEST_VECTORS
bool allWithin(const int32_t* values, size_t count, int32_t low, int32_t high) {
  int32_t smallest = std::numeric_limits<int32_t>::max(), largest = std::numeric_limits<int32_t>::min();
  for (size_t i = 0; i < count; ++i) {
    smallest = std::min(smallest, values[i]);
    largest = std::max(largest, values[i]);
  }
  return count == 0 || (smallest >= low && largest <= high);
}

VELLUMAR_WIDEST_VECTORS
void narrowTo(const int32_t* values, size_t count, uint16_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(values[i]);
}

VELLUMAR_WIDEST_VECTORS
void narrowTo(const int32_t* values, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(values[i]);
}

}  // namespace

std::optional<PixelStorage> storageHolding(double low, double high) {
  if (low >= 0.0 && high <= 65535.0) return PixelStorage::uint16;
  if (low >= -32768.0 && high <= 32767.0) return PixelStorage::int16;
  return std::nullopt;
}

bool storeIfTheyFit(const int32_t* values, size_t count, PixelStorage storage, void* into) {
  switch (storage) {
    case PixelStorage::uint16:
      if (!allWithin(values, count, 0, 65535)) return false;
      narrowTo(values, count, static_cast<uint16_t*>(into));
      return true;
    case PixelStorage::int16:
      if (!allWithin(values, count, -32768, 32767)) return false;
      narrowTo(values, count, static_cast<int16_t*>(into));
      return true;
    default:
      if (count != 0 && values != into) std::memcpy(into, values, count * sizeof(int32_t));
      return true;
  }
}

}  // namespace vellumar::loading
