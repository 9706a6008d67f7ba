#include "fits/cfitsio_loading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fitsio.h>

#include "fits/cfitsio_file.h"

namespace vellumar::loading {

void loadChannelThroughCfitsio(const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                               const ImageLayout& layout, const PhysicalValues& conversion,
                               PixelArray& out, MessagePump* pump) {
  out.clear();
  CfitsioFile file = CfitsioFile::openForReading(fileName);
  refuseIfChanged(file.identity(), chosen, fileName);
  file.moveToPixels(layout.hdu);
  const size_t planeSize = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
  growFor(out, fileName, [&](auto& v) { v.resizeForOverwrite(planeSize, PixelStorage::int32); });
  constexpr size_t chunkValues = chunkBytes / 4;
  std::vector<double> values(std::min(chunkValues, planeSize));
  const LONGLONG planeStart = static_cast<LONGLONG>(layout.plane - 1) * static_cast<LONGLONG>(planeSize);
  for (size_t done = 0; done < planeSize;) {
    const size_t count = std::min(chunkValues, planeSize - done);
    int status = 0, anyNull = 0;
    fits_read_img(file.get(), TDOUBLE, planeStart + static_cast<LONGLONG>(done) + 1, static_cast<LONGLONG>(count),
                  nullptr, values.data(), &anyNull, &status);
    file.check(status, "Cannot read the pixels of");
    conversion.convert(values.data(), count, out.data() + done, done);
    if (pump) pump->tick(static_cast<uint32_t>(count));
    done += count;
  }
}

}  // namespace vellumar::loading
