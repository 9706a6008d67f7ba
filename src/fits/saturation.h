// Saturation: the pixel value of each colour channel from which a star's
// light counts as clipped, and the test of a square of pixels against it.
// A clipped star has the wrong colour, so the fills leave it out.
//
// Levels are in the units of the loaded pixels (imageData): the data's own
// values after BZERO/BSCALE, times the loader's scale (channelRanges: 65000
// for PixInsight floating-point data, 65535 for normalised floats, 257 for
// 8-bit data). noSaturationLevel (constants.h) means no level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"

namespace vellumar {

// The largest value a pixel of the format holds once loaded: BZERO + 32767
// for unsigned 16-bit data (65535 with BZERO 32768), 32767 for signed 16-bit,
// 2147483647 for 32-bit integers, 65000 for PixInsight floating-point data
// (1.0 scaled); noSaturationLevel for other floating-point data, which can
// hold any value, and for an unsupported format.
int64_t formatSaturationLevel(int32_t fileType, int32_t bzero, bool pixInsight);

// The same in the file's own units, as SExtractor reads the image (its
// SATUR_LEVEL): PixInsight data 1.0; 1e20 (no pixel reaches it, and the
// largest value SExtractor takes is below 1e30) for floating-point data
// without a largest value and for an unsupported format.
double fileSaturationLevel(int32_t fileType, int32_t bzero, bool pixInsight);

// The format level of a loaded channel from the range its loader wrote
// (channelRanges): fullScale times loadedPerPhysical, limited to the 32-bit
// range the loaded values are limited to; noSaturationLevel for a format
// without a largest value (floating-point data in ADU).
int64_t loadedSaturationLevel(const ChannelRange& range);

// The largest value a file's pixels hold in its own units (BZERO and BSCALE
// applied), as SExtractor reads it: from the image's layout (255 for 8-bit,
// 4294967295 for unsigned 32-bit, ...), 1.0 for PixInsight floats and 1e20
// for other floats; from the format code (fileSaturationLevel) when the
// layout is not known.
double physicalSaturationLevel(const ImageLayout& layout, int32_t fileType, int32_t bzero, bool pixInsight);

// The largest and smallest of `count` pixels and how many reach the largest
// (ChannelPeak, core/pixel_array.h).
ChannelPeak channelPeak(const int32_t* pixels, size_t count);

// A channel's level: its own maximum when that is a clipped plateau
// (reached by at least 4 pixels, by at most 1 % of them, and above the
// channel's minimum: a flat or two-valued image has no plateau), otherwise
// formatLevel.
int64_t saturationLevel(int64_t formatLevel, const ChannelPeak& peak);

// Blank pixels (blankPixel, no value) never count: they play no part in a
// channel's peak and never reach a level.
//
// Sets saturationLevels[redIndex..blueIndex] for the loaded channels: from
// saturationLevelSetting when the user set one (times the loader's scale:
// 65000 for PixInsight data, 65535 for normalised floats, 257 for 8-bit data), otherwise
// saturationLevel over the first naxis1 * naxis2 pixels of imageData (the
// red image's size; fewer when the array is shorter) and the channel's
// format level: loadedSaturationLevel of channelRanges when a loader wrote
// it (fullScale above 0), else the format code's (fileTypes, imageInfo
// bzero, pixInsight). A channel without pixels gets noSaturationLevel.
void findSaturationLevels(LoadedPixels& pixels, const MeasurementSettings& measuring,
                          const ChosenImages& images, bool pixInsight);

// True when a pixel of the square x0..x1, y0..y1 (array positions from 0,
// the part inside the image) reaches its channel's level in any of the three
// channels.
bool squareSaturated(const ChosenImages& images, const LoadedPixels& pixels, int64_t x0, int64_t y0,
                     int64_t x1, int64_t y1);

}  // namespace vellumar
