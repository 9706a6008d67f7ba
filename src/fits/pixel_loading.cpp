// The entry point of the pixel loaders: the loader of the red image's
// format. Each loader lives in a file of its own (sixteen_bit_loading.cpp,
// integer32_loading.cpp, float32_loading.cpp, other_formats_loading.cpp),
// over the shared pieces in pixel_chunks.h, load_set.h, parallel_load.h,
// cfitsio_loading.h, scaled_forms.h and channel_ranges.h; a new form is a
// new loader file and a case here.
#include "fits/pixel_loading.h"

#include "fits/pixel_format.h"

namespace vellumar {

bool loadAllImageDataByFormat(ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                              const ChosenImages& images, Ui& ui) {
  switch (images.fileType) {
    case formatUnsigned16: return loadAllImageData(reuse, pixels, images, ui);
    case formatFloat32: return loadAllImageDataFloat32(reuse, pixels, folders, images, ui);
    case formatInteger32: return loadAllImageDataInt32(reuse, pixels, images, ui);
    case formatSigned16: return loadAllImageDataFloat16(reuse, pixels, images, ui);
    case formatUnsigned8:
    case formatScaled16:
    case formatInteger64:
    case formatFloat64: return loadAllImageDataOtherFormats(reuse, pixels, images, ui);
    default:
      // Image selection accepts no other code; there is nothing to load.
      return false;
  }
}

}  // namespace vellumar
