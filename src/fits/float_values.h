// Floating-point pixel values as the loaders turn them into 32-bit integers:
// rounded to the nearest integer (halves to even), blank pixels (NaN or
// infinite) loaded as blankPixel (core/records.h), and a census of where the
// values lie that tells normalised data (0..1 standing for 0..65535) from
// data in ADU.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vellumar {

// Where the values of one channel (or a part of one) lie.
struct FloatCensus {
  uint64_t values = 0;  // values looked at, blanks included
  uint64_t blanks = 0;  // NaN or infinite
  // Counted only where the range is asked for (countFloatRanges):
  uint64_t inUnit = 0;  // within 0..1
  uint64_t inBand = 0;  // within -1..2
  // The first finite value beyond -1..2, in file order, and its pixel.
  bool beyondBand = false;
  double beyondValue = 0;
  uint64_t beyondPixel = 0;

  uint64_t finite() const { return values - blanks; }
  // Adds the census of the values that follow these in the file.
  void add(const FloatCensus& later);
};

// A census per colour channel, indexed redIndex..blueIndex.
using ChannelCensus = std::array<FloatCensus, 4>;

// Counts inUnit, inBand and the first value beyond the band of the floats
// whose bits words[0 .. count - 1] hold; `first` is the pixel of words[0].
// NaN and infinite values lie in neither range.
void countFloatRanges(const int32_t* words, size_t count, size_t first, FloatCensus& census);

// Replaces the floats whose bits words[0 .. count - 1] hold by their loaded
// values: the float rounded to the nearest integer, halves to even (scale
// 1), or the float times `scale` in double precision rounded so; a NaN or
// infinite value by blankPixel (counted in census.blanks, census.values
// counting all). A finite value that rounds to blankPixel's value loads
// one above it.
// Raises OperationError "The value V of pixel P in "FILE" is outside the
// range of 32-bit integers" for a finite value (times scale) outside that
// range, P being `first` plus its index.
void roundFloatWords(int32_t* words, size_t count, double scale, size_t first,
                     const std::filesystem::path& file, FloatCensus& census);

// The same for physical values of floating-point data read through cfitsio
// (BZERO and BSCALE applied): out[i] from in[i] times scale; the range
// counted too when countRange.
void roundPhysicalFloats(const double* in, size_t count, int32_t* out, double scale, bool countRange,
                         size_t first, const std::filesystem::path& file, FloatCensus& census);

// The message refusing the first channel (red to blue) that holds values
// but not one finite: "The red image has no pixel with a value: every one is
// NaN or infinite."; nothing when every channel has a value.
std::optional<std::string> channelWithoutValues(const ChannelCensus& census);

// How floating-point data are loaded, from the three channels' census with
// their ranges.
enum class FloatScale {
  asTheyAre,   // data in ADU
  normalised,  // 0..1 standing for 0..65535: loaded times 65535
  refused,     // neither holds up: the message says why
};
// Normalised data: in every channel at least 99.9 % of the finite values
// within 0..1 and none beyond -1..2 (calibrated, sky-subtracted or stacked
// data hold a few just outside 0..1). Refused, with `refusal` naming the
// cause:
// - a channel near the scale of 0 to 1 (at least 99 % of its finite values
//   within -1..2: as whole numbers -1, 0, 1 or 2, no star to measure) that
//   is not normalised: "The green data lie near 0 to 1 but are not
//   normalised data: 0.25 % of their pixels lie outside 0 to 1, where at
//   most 0.1 % may." or "...: the value 5.5 of pixel 1234 lies beyond -1 to
//   2.", then " As whole numbers they cannot be measured: scale them to 0 to
//   1, or to ADU.";
// - normalised channels beside channels in ADU: "The red data are
//   normalised (0 to 1) but the green data are not: the three images must
//   be on one scale."
// Otherwise the data are in ADU, loaded as they are.
FloatScale floatScaleOf(const ChannelCensus& census, std::string& refusal);

}  // namespace vellumar
