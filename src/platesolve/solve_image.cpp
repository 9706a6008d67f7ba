#include "platesolve/solve_image.h"

#include "core/errors.h"
#include "core/file_replace.h"
#include "fits/float_planes.h"

namespace vellumar {

void writeChannelSum(const std::vector<const PixelArray*>& channels, int32_t width, int32_t height,
                     const std::filesystem::path& path) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (channels.empty() || width <= 0 || height <= 0)
    throw OperationError("The images to solve differ in size.");
  for (const PixelArray* channel : channels)
    if (!channel || channel->size() < count) throw OperationError("The images to solve differ in size.");
  FloatPlane sum;
  sum.width = width;
  sum.height = height;
  sum.values.assign(count, 0.0f);
  // Summed in floats: no overflow whatever the values, and 24 bits of
  // precision are plenty for finding stars.
  float* total = sum.values.data();
  for (const PixelArray* channel : channels)
    channel->visit([&](const auto* values) {
      for (size_t i = 0; i < count; ++i) total[i] += static_cast<float>(values[i]);
    });
  FreshFile out(path);
  writeFloatPlanes(out, {&sum}, {}, {});
  out.commit();
}

std::filesystem::path imageToSolve(const std::filesystem::path& file, const ImageLayout& layout,
                                   const std::filesystem::path& copy) {
  if (layout.hdu == 1 && layout.planes <= 1 && !layout.compressed) return file;
  FloatPlane plane = readFloatPlane(file, layout);
  FreshFile out(copy);
  writeFloatPlanes(out, {&plane}, {}, {});
  out.commit();
  return copy;
}

}  // namespace vellumar
