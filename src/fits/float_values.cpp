#include "fits/float_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/errors.h"
#include "core/records.h"

namespace vellumar {

namespace {

// The smallest value a finite float loads as: blankPixel is kept for blanks.
constexpr int32_t smallestLoaded = blankPixel + 1;

// Normalised data: at least 999 in 1000 finite values within 0..1, none
// beyond -1..2. On the scale of 0 to 1: at least 99 in 100 within -1..2.
constexpr uint64_t unitShareOf1000 = 999;
constexpr uint64_t bandShareOf100 = 99;

inline float floatOfBits(int32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The nearest integer, a half going to the even neighbour, for a value in the
// 32-bit range. Below 2^23 adding and removing 2^23 leaves the float rounded
// to an integer in the default rounding mode; from 2^23 on every float is an
// integer already.
inline int32_t roundToInt32(float value) {
  constexpr float twoTo23 = 8388608.0f;
  float magnitude = std::fabs(value);
  float rounded = magnitude < twoTo23 ? std::copysign((magnitude + twoTo23) - twoTo23, value) : value;
  return static_cast<int32_t>(rounded);
}

inline bool inInt32Range(double value) { return value >= -2147483648.0 && value < 2147483648.0; }

[[noreturn]] void throwOutOfRange(double value, size_t pixel, const std::filesystem::path& file) {
  char number[64];
  std::snprintf(number, sizeof number, "%g", value);
  throw OperationError("The value " + std::string(number) + " of pixel " + std::to_string(pixel) + " in \"" +
                       file.string() + "\" is outside the range of 32-bit integers");
}

// The loaded value of one float: blank, rounded (scale 1, in 32-bit
// arithmetic) or scaled in double precision and rounded.
inline int32_t loadedValue(float value, double scale, size_t pixel, const std::filesystem::path& file,
                           FloatCensus& census) {
  if (!std::isfinite(value)) {
    ++census.blanks;
    return blankPixel;
  }
  if (scale == 1.0) {
    if (!inInt32Range(value)) throwOutOfRange(value, pixel, file);
    return std::max(roundToInt32(value), smallestLoaded);
  }
  const double scaled = static_cast<double>(value) * scale;
  if (!inInt32Range(scaled)) throwOutOfRange(value, pixel, file);
  return std::max(static_cast<int32_t>(std::nearbyint(scaled)), smallestLoaded);
}

inline void countValue(double value, size_t pixel, FloatCensus& census) {
  if (value >= 0.0 && value <= 1.0) ++census.inUnit;
  if (value >= -1.0 && value <= 2.0) {
    ++census.inBand;
  } else if (!census.beyondBand && std::isfinite(value)) {
    census.beyondBand = true;
    census.beyondValue = value;
    census.beyondPixel = pixel;
  }
}

const char* channelName(int channel) {
  switch (channel) {
    case 1:
      return "red";
    case 2:
      return "green";
    default:
      return "blue";
  }
}

std::string number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool normalisedChannel(const FloatCensus& c) {
  return c.inUnit * 1000 >= c.finite() * unitShareOf1000 && c.inBand == c.finite();
}

bool nearUnitScale(const FloatCensus& c) { return c.inBand * 100 >= c.finite() * bandShareOf100; }

}  // namespace

void FloatCensus::add(const FloatCensus& later) {
  if (!beyondBand && later.beyondBand) {
    beyondBand = true;
    beyondValue = later.beyondValue;
    beyondPixel = later.beyondPixel;
  }
  values += later.values;
  blanks += later.blanks;
  inUnit += later.inUnit;
  inBand += later.inBand;
}

void countFloatRanges(const int32_t* words, size_t count, size_t first, FloatCensus& census) {
  size_t i = 0;
  uint64_t unit = 0, band = 0;
#if defined(__SSE2__)
  // Four lanes of counts, each below 2^31 for the values of one block.
  constexpr size_t block = size_t{1} << 30;
  for (size_t start = 0; start + 4 <= count; start = i) {
    const size_t end = start + std::min(block, (count - start) / 4 * 4);
    __m128i unitLanes = _mm_setzero_si128(), bandLanes = _mm_setzero_si128();
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f), two = _mm_set1_ps(2.0f);
    for (i = start; i < end; i += 4) {
      __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(words + i));
      // A true comparison is -1 in its lane: subtracting it counts one.
      unitLanes =
          _mm_sub_epi32(unitLanes, _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(v, one))));
      bandLanes = _mm_sub_epi32(
          bandLanes, _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(v, minusOne), _mm_cmple_ps(v, two))));
    }
    alignas(16) uint32_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), unitLanes);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), bandLanes);
    unit += uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    band += uint64_t{lanes[4]} + lanes[5] + lanes[6] + lanes[7];
  }
#endif
  for (; i < count; ++i) {
    const float v = floatOfBits(words[i]);
    unit += v >= 0.0f && v <= 1.0f;
    band += v >= -1.0f && v <= 2.0f;
  }
  census.inUnit += unit;
  census.inBand += band;
  // Values outside the band, finite or not: the first finite one is looked
  // for once.
  if (!census.beyondBand && band < count) {
    for (size_t k = 0; k < count; ++k) {
      const float v = floatOfBits(words[k]);
      if (std::isfinite(v) && !(v >= -1.0f && v <= 2.0f)) {
        census.beyondBand = true;
        census.beyondValue = v;
        census.beyondPixel = first + k;
        break;
      }
    }
  }
}

void roundFloatWords(int32_t* words, size_t count, double scale, size_t first,
                     const std::filesystem::path& file, FloatCensus& census) {
  census.values += count;
  size_t i = 0;
  if (scale == 1.0) {
#if defined(__SSE2__)
    // Four at a time: the processor's conversion rounds to the nearest
    // integer with halves to even, as roundToInt32 does. A group with a
    // value outside (-2^31, 2^31) (NaN, infinite, too large, or the one
    // value that would round to blankPixel) is taken one value at a time.
    const __m128 lowest = _mm_set1_ps(-2147483648.0f);
    const __m128 beyond = _mm_set1_ps(2147483648.0f);
    for (; i + 4 <= count; i += 4) {
      __m128 value = _mm_loadu_ps(reinterpret_cast<const float*>(words + i));
      __m128 inRange = _mm_and_ps(_mm_cmpgt_ps(value, lowest), _mm_cmplt_ps(value, beyond));
      if (_mm_movemask_ps(inRange) == 0xF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), _mm_cvtps_epi32(value));
        continue;
      }
      for (size_t k = i; k < i + 4; ++k)
        words[k] = loadedValue(floatOfBits(words[k]), 1.0, first + k, file, census);
    }
#endif
  }
  for (; i < count; ++i) words[i] = loadedValue(floatOfBits(words[i]), scale, first + i, file, census);
}

void roundPhysicalFloats(const double* in, size_t count, int32_t* out, double scale, bool countRange,
                         size_t first, const std::filesystem::path& file, FloatCensus& census) {
  census.values += count;
  for (size_t i = 0; i < count; ++i) {
    const double value = in[i];
    if (countRange) countValue(value, first + i, census);
    if (!std::isfinite(value)) {
      ++census.blanks;
      out[i] = blankPixel;
      continue;
    }
    const double scaled = value * scale;
    if (!inInt32Range(scaled)) throwOutOfRange(value, first + i, file);
    out[i] = std::max(static_cast<int32_t>(std::nearbyint(scaled)), smallestLoaded);
  }
}

std::optional<std::string> channelWithoutValues(const ChannelCensus& census) {
  for (int c = 1; c <= 3; ++c)
    if (census[c].values > 0 && census[c].finite() == 0)
      return "The " + std::string(channelName(c)) +
             " image has no pixel with a value: every one is NaN or infinite.";
  return std::nullopt;
}

FloatScale floatScaleOf(const ChannelCensus& census, std::string& refusal) {
  int normalised = 0, inAdu = 0;
  for (int c = 1; c <= 3; ++c) {
    const FloatCensus& channel = census[c];
    if (normalisedChannel(channel)) {
      normalised = normalised ? normalised : c;
      continue;
    }
    if (!nearUnitScale(channel)) {
      inAdu = inAdu ? inAdu : c;
      continue;
    }
    std::string cause;
    if (channel.beyondBand) {
      cause = "the value " + number("%g", channel.beyondValue) + " of pixel " +
              std::to_string(channel.beyondPixel) + " lies beyond -1 to 2.";
    } else {
      const double outside = 100.0 * static_cast<double>(channel.finite() - channel.inUnit) /
                             static_cast<double>(channel.finite());
      cause = number("%.2g", outside) + " % of their pixels lie outside 0 to 1, where at most 0.1 % may.";
    }
    refusal = "The " + std::string(channelName(c)) +
              " data lie near 0 to 1 but are not normalised data: " + cause +
              " As whole numbers they cannot be measured: scale them to 0 to 1, or to ADU.";
    return FloatScale::refused;
  }
  if (normalised && inAdu) {
    refusal = "The " + std::string(channelName(normalised)) + " data are normalised (0 to 1) but the " +
              channelName(inAdu) + " data are not: the three images must be on one scale.";
    return FloatScale::refused;
  }
  return inAdu ? FloatScale::asTheyAre : FloatScale::normalised;
}

}  // namespace vellumar
