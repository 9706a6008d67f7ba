#include "fits/pixel_loading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include <fitsio.h>

#include <limits>

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/message_pump.h"
#include "fits/cfitsio_file.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"
#include "fits/image_layout.h"
#include "fits/mono_copy.h"
#include "fits/pixel_format.h"

namespace vellumar {

namespace {

// Pixel data are read in chunks of this many bytes into one buffer, left
// uninitialised: only the bytes a read delivers are ever looked at.
constexpr size_t chunkBytes = 500000;
// Normalised floating-point data: 0..1 standing for 0..65535.
constexpr double normalisedScale = 65535.0;
using ChunkBuffer = std::unique_ptr<unsigned char[]>;
ChunkBuffer newChunkBuffer() { return ChunkBuffer(new unsigned char[chunkBytes]); }

using Bytes = const unsigned char*;

inline uint32_t bigEndian16(Bytes p) { return (uint32_t{p[0]} << 8) | p[1]; }

inline uint32_t bigEndian32(Bytes p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline float bigEndianFloat(Bytes p) {
  uint32_t bits = bigEndian32(p);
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

inline bool inInt32Range(float value) { return value >= -2147483648.0f && value < 2147483648.0f; }

// How one loader turns the bytes of a chunk into stored values.
// The 16-bit conversions add BZERO and fold the sum back into the format's
// range. With an offset of usual size the sum fits 32 bits and the loop
// vectorises; any other offset is added in 64 bits.
template <int64_t largest>
struct Sixteen {
  static constexpr size_t bytesPerValue = 2;
  int64_t bzero;
  void convert(Bytes in, size_t count, int32_t* out, size_t /*first*/) const {
    if (bzero > -(int64_t{1} << 30) && bzero < (int64_t{1} << 30)) {
      const int32_t offset = static_cast<int32_t>(bzero);
      for (size_t i = 0; i < count; ++i) {
        int32_t v = static_cast<int32_t>(bigEndian16(in + 2 * i)) + offset;
        out[i] = v > largest ? v - 65536 : v;
      }
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      int64_t v = int64_t{bigEndian16(in + 2 * i)} + bzero;
      if (v > largest) v -= 65536;
      out[i] = static_cast<int32_t>(v);
    }
  }
};

using Unsigned16 = Sixteen<65535>;
using Signed16 = Sixteen<32767>;

struct Integer32 {
  static constexpr size_t bytesPerValue = 4;
  void convert(Bytes in, size_t count, int32_t* out, size_t /*first*/) const {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(bigEndian32(in + 4 * i));
  }
};

[[noreturn]] void throwOutOfRange(double value, size_t pixel, const std::filesystem::path& file) {
  char number[64];
  std::snprintf(number, sizeof number, "%g", value);
  throw OperationError("The value " + std::string(number) + " of pixel " + std::to_string(pixel) + " in \"" +
                       file.string() + "\" is outside the range of 32-bit integers");
}

// Whether every value of a floating-point channel lies within 0..1
// (normalised data); cleared by the first value outside.
struct UnitRange {
  bool all = true;
};

struct Float32 {
  static constexpr size_t bytesPerValue = 4;
  const std::filesystem::path* file;
  UnitRange* unit = nullptr;  // tracked when given
  // Loaded value per stored value: 1, or 65535 for normalised data, whose
  // values are multiplied in double precision before rounding.
  double scale = 1.0;
  void convert(Bytes in, size_t count, int32_t* out, size_t first) const {
    bool allInRange = true;
    if (unit && unit->all) {
      bool inUnit = true;
      for (size_t i = 0; i < count; ++i) {
        float value = bigEndianFloat(in + 4 * i);
        inUnit &= value >= 0.0f && value <= 1.0f;
      }
      unit->all = inUnit;
    }
    if (scale == 1.0) {
      for (size_t i = 0; i < count; ++i) {
        float value = bigEndianFloat(in + 4 * i);
        bool ok = inInt32Range(value);
        allInRange &= ok;
        out[i] = ok ? roundToInt32(value) : 0;
      }
    } else {
      for (size_t i = 0; i < count; ++i) {
        double value = static_cast<double>(bigEndianFloat(in + 4 * i)) * scale;
        bool ok = value >= -2147483648.0 && value < 2147483648.0;
        allInRange &= ok;
        out[i] = ok ? static_cast<int32_t>(std::nearbyint(value)) : 0;
      }
    }
    if (allInRange) return;
    for (size_t i = 0; i < count; ++i) {
      float value = bigEndianFloat(in + 4 * i);
      if (scale == 1.0 ? inInt32Range(value) : (value * scale >= -2147483648.0 && value * scale < 2147483648.0))
        continue;
      throwOutOfRange(value, first + i, *file);
    }
  }
};

// Physical values (BZERO and BSCALE applied by cfitsio) to loaded values:
// multiplied by the scale, rounded to the nearest integer (ties to even).
// Integer data are limited to the 32-bit range (an unsigned 32-bit value
// above 2147483647 is kept as 2147483647); a floating-point value outside
// it, or NaN, is an error, as for the 32-bit float loader.
struct PhysicalValues {
  bool floating = false;
  double scale = 1.0;
  const std::filesystem::path* file = nullptr;
  UnitRange* unit = nullptr;
  void convert(const double* in, size_t count, int32_t* out, size_t first) const {
    if (!floating) {
      for (size_t i = 0; i < count; ++i) {
        double value = std::clamp(in[i] * scale, -2147483648.0, 2147483647.0);
        out[i] = static_cast<int32_t>(std::nearbyint(value));
      }
      return;
    }
    if (unit && unit->all) {
      bool inUnit = true;
      for (size_t i = 0; i < count; ++i) inUnit &= in[i] >= 0.0 && in[i] <= 1.0;
      unit->all = inUnit;
    }
    for (size_t i = 0; i < count; ++i) {
      double value = in[i] * scale;
      if (!(value >= -2147483648.0 && value < 2147483648.0)) throwOutOfRange(in[i], first + i, *file);
      out[i] = static_cast<int32_t>(std::nearbyint(value));
    }
  }
};

// Grows or reserves an array, with a message that names the file when the
// memory runs out.
template <class Vector, class Change>
void growFor(Vector& values, const std::filesystem::path& file, Change change) {
  try {
    change(values);
  } catch (const std::bad_alloc&) {
    throw OperationError("Not enough memory for the pixels of \"" + file.string() + "\"");
  }
}

[[noreturn]] void throwHeaderEnds(const std::filesystem::path& file) {
  throw OperationError("The file \"" + file.string() + "\" ends inside its FITS header");
}

// The common loader for one channel: skips the header, then converts every
// whole value up to the end of the file into `out`, chunk by chunk: the
// array starts empty and grows with the data read, chunkBytes at a time. Lets
// window messages run through `pump` (when given) at its bounded rate.
// At most `dataBytes` bytes are read when it is not 0: the primary data unit
// with its padding, so that the header and data of an extension that follows
// are never taken for pixels.
// A chosen image's file as it was when it was chosen (none: a copy the run
// made itself), and the refusal of one that is no longer that file: the run
// checked that at its start, but the download and the window ran since.
struct ChosenIdentity {
  std::optional<FileIdentity> identity;
  int slot = 0;
};

void refuseIfChanged(const FileIdentity& opened, const ChosenIdentity& chosen, const std::filesystem::path& file) {
  if (chosen.identity && !(opened == *chosen.identity))
    throw OperationError(changedFileText(slotImageName(chosen.slot), file.string()));
}

template <class Conversion>
void loadChannel(const std::filesystem::path& fileName, const ChosenIdentity& chosen, const Conversion& conversion,
                 PixelArray& out, const ChunkBuffer& buffer, MessagePump* pump,
                 unsigned long long dataBytes) {
  out.clear();
  RawFileReader file(fileName);
  refuseIfChanged(file.identity(), chosen, fileName);
  if (!readHeaderRecords(file, KeptCards::none, nullptr)) throwHeaderEnds(fileName);
  // The file's size bounds what can be read: one allocation up front for
  // the usual case, and the array still grows with the data actually read.
  unsigned long long left = dataBytes != 0 ? dataBytes : std::numeric_limits<unsigned long long>::max();
  growFor(out, fileName,
          [&](auto& v) { v.reserve(std::min<unsigned long long>(file.size(), left) / Conversion::bytesPerValue); });
  for (;;) {
    size_t wanted = static_cast<size_t>(std::min<unsigned long long>(chunkBytes, left));
    size_t got = wanted == 0 ? 0 : file.read(buffer.get(), wanted);
    left -= got;
    size_t count = got / Conversion::bytesPerValue;
    size_t first = out.size();
    // Every new element is written by the conversion: no zero fill first.
    growFor(out, fileName, [&](auto& v) { v.resizeForOverwrite(first + count); });
    conversion.convert(buffer.get(), count, out.data() + first, first);
    if (pump) pump->tick(static_cast<uint32_t>(count));
    if (got < chunkBytes) break;
  }
}

// Reads the slot's plane of an image through cfitsio (any layout, any
// BITPIX) as physical values into `out`, converted by `conversion`.
void loadChannelThroughCfitsio(const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                               const ImageLayout& layout, const PhysicalValues& conversion,
                               PixelArray& out, MessagePump* pump) {
  out.clear();
  CfitsioFile file = CfitsioFile::openForReading(fileName);
  refuseIfChanged(file.identity(), chosen, fileName);
  file.moveTo(layout.hdu);
  const size_t planeSize = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
  growFor(out, fileName, [&](auto& v) { v.resize(planeSize); });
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

// What a load reads: the files and offsets as they were when it started, so
// that a file chosen while the window runs during the load does not mix in.
struct LoadSet {
  std::array<std::filesystem::path, 4> files;
  std::array<ChosenIdentity, 4> chosen;
  std::array<int32_t, 4> bzero{};
  std::array<ImageLayout, 4> layouts;
  // Read byte by byte by the format's own conversion, at most dataBytes
  // bytes (0: up to the end of the file); otherwise through cfitsio.
  std::array<bool, 4> asStored{};
  std::array<unsigned long long, 4> dataBytes{};
};

LoadSet chosenFiles(const CalibrationState& state, int formatCode) {
  LoadSet set;
  for (int c = redIndex; c <= blueIndex; ++c) {
    const TimageData& image = state.imageInfo[c];
    set.files[c] = image.fileName;
    set.chosen[c].slot = c;
    if (image.identityOf == image.fileName) set.chosen[c].identity = image.identity;
    set.bzero[c] = image.bzero;
    set.layouts[c] = state.imageLayouts[c];
    set.asStored[c] = readAsStored(state, c, formatCode);
    const ImageLayout& l = set.layouts[c];
    if (l.known && l.width > 0 && l.height > 0 && l.bitpix != 0) {
      const unsigned long long bytes = static_cast<unsigned long long>(l.width) * static_cast<unsigned long long>(l.height) *
                                       static_cast<unsigned long long>(std::abs(l.bitpix) / 8);
      set.dataBytes[c] = (bytes + fitsRecordBytes - 1) / fitsRecordBytes * fitsRecordBytes;
    }
  }
  return set;
}

// Loads the three channels in order: each image as stored through its
// format's conversion, every other form through cfitsio. The arrays no
// longer hold the pixels of a kept image set once loading begins, so the
// re-use key is cleared.
template <class MakeConversion>
void loadChannels(CalibrationState& state, const LoadSet& set, MakeConversion makeConversion,
                  const PhysicalValues& physical, MessagePump* pump) {
  state.pixelFileSet.clear();
  ChunkBuffer buffer = newChunkBuffer();
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (set.asStored[c]) {
      loadChannel(set.files[c], set.chosen[c], makeConversion(c), state.imageData[c], buffer, pump,
                  set.dataBytes[c]);
    } else {
      PhysicalValues conversion = physical;
      conversion.file = &set.files[c];
      conversion.floating = set.layouts[c].bitpix < 0;
      loadChannelThroughCfitsio(set.files[c], set.chosen[c], set.layouts[c], conversion, state.imageData[c], pump);
    }
    if (pump) pump->now();
  }
}

// The largest physical value of a stored format.
double largestPhysical(int bitpix, double bzero, double bscale) {
  double low = 0, high = 0;
  switch (bitpix) {
    case 8: low = 0, high = 255; break;
    case 16: low = -32768, high = 32767; break;
    case 32: low = -2147483648.0, high = 2147483647.0; break;
    case 64: low = -9223372036854775808.0, high = 9223372036854775807.0; break;
    default: return std::numeric_limits<double>::infinity();
  }
  return std::max(low * bscale + bzero, high * bscale + bzero);
}

// The channels' ranges after a load.
void setChannelRanges(CalibrationState& state, int formatCode, double loadedPerPhysical, bool unitFloats) {
  for (int c = redIndex; c <= blueIndex; ++c) {
    const ImageLayout& l = state.imageLayouts[c];
    ChannelRange& range = state.channelRanges[c];
    range.loadedPerPhysical = loadedPerPhysical;
    if (l.known && l.bitpix != 0) {
      range.fullScale = unitFloats && l.bitpix < 0 ? 1.0 : largestPhysical(l.bitpix, l.bzero, l.bscale);
    } else {
      switch (formatCode) {
        case formatUnsigned16: range.fullScale = 32767.0 + state.imageInfo[c].bzero; break;
        case formatSigned16: range.fullScale = 32767.0; break;
        case formatInteger32: range.fullScale = 2147483647.0; break;
        default: range.fullScale = unitFloats ? 1.0 : std::numeric_limits<double>::infinity(); break;
      }
    }
  }
}

const char* channelName(int channel) {
  switch (channel) {
    case redIndex:
      return "The red";
    case greenIndex:
      return "The green";
    default:
      return "The blue";
  }
}

// False after the out-of-range message when the channel's largest value
// (from 0.0) is above 1.0.
bool withinUnitRange(Ui& ui, int channel, const std::vector<float>& values) {
  float largest = 0.0f;
  for (float v : values)
    if (v > largest) largest = v;
  if (largest <= 1.0f) return true;
  ui.showMessage(std::string(channelName(channel)) + " data are not within the floating-point range of 0.0 to 1.00.");
  return false;
}

// One channel of copyTimes40k; false after the out-of-range message. The
// largest value is sought from 0.0, so data at or below 0 pass. The copy
// holds the chosen file's header records unchanged (every card of every
// record read, END and its padding included), then its 32-bit floats
// multiplied by 65000 in 32-bit floating point, big-endian, the last
// 2880-byte record padded with zero bytes. A plane of a colour image or an
// image in an extension is written as a mono copy with its own keywords
// (writeMonoCopy) instead.
bool copyChannelTimes65000(const CalibrationState& state, Ui& ui, int channel,
                           const std::filesystem::path& source, const ChosenIdentity& chosen,
                           const ChunkBuffer& buffer, MessagePump& pump) {
  std::vector<std::string> cards;
  std::vector<float> values;
  if (!readAsStored(state, channel, formatFloat32)) {
    // A plane of a colour image, or an image in an extension: a mono copy
    // with the image's own keywords.
    const ImageLayout& layout = state.imageLayouts[channel];
    values = readPlaneValues(source, layout, layout.plane);
    if (!withinUnitRange(ui, channel, values)) return false;
    for (float& v : values) v *= 65000.0f;
    writeMonoCopy(programFile(state, state.tempFileNames[channel]), *state.fitsHeaders[channel], layout.width,
                  layout.height, values);
    pump.now();
    return true;
  }
  {
    RawFileReader file(source);
    refuseIfChanged(file.identity(), chosen, source);
    if (!readHeaderRecords(file, KeptCards::wholeRecords, &cards)) throwHeaderEnds(source);
    growFor(values, source, [&](auto& v) { v.reserve(file.size() / 4); });
    for (;;) {
      size_t got = file.read(buffer.get(), chunkBytes);
      size_t count = got / 4;
      size_t first = values.size();
      growFor(values, source, [&](auto& v) { v.resize(first + count); });
      for (size_t i = 0; i < count; ++i) values[first + i] = bigEndianFloat(buffer.get() + 4 * i);
      pump.tick(static_cast<uint32_t>(count));
      if (got < chunkBytes) break;
    }
  }

  if (!withinUnitRange(ui, channel, values)) return false;

  // Written afresh and renamed into place: a link planted at the copy's name
  // is replaced, never written through.
  FreshFile copy(programFile(state, state.tempFileNames[channel]));
  for (const std::string& card : cards) copy.write(card.data(), card.size());
  constexpr size_t valuesPerRecord = fitsRecordBytes / 4;
  size_t written = 0;
  while (written < values.size()) {
    size_t count = std::min(values.size() - written, chunkBytes / 4);
    unsigned char* out = buffer.get();
    for (size_t i = 0; i < count; ++i) {
      float scaled = values[written + i] * 65000.0f;
      uint32_t bits;
      std::memcpy(&bits, &scaled, sizeof bits);
      out[4 * i] = static_cast<unsigned char>(bits >> 24);
      out[4 * i + 1] = static_cast<unsigned char>(bits >> 16);
      out[4 * i + 2] = static_cast<unsigned char>(bits >> 8);
      out[4 * i + 3] = static_cast<unsigned char>(bits);
    }
    copy.write(out, 4 * count);
    written += count;
  }
  size_t partial = values.size() % valuesPerRecord;
  if (partial != 0) {
    std::vector<unsigned char> zeros(4 * (valuesPerRecord - partial), 0);
    copy.write(zeros.data(), zeros.size());
  }
  copy.commit();
  return true;
}

}  // namespace

bool loadAllImageData(CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state, formatUnsigned16);
    MessagePump pump(ui);
    loadChannels(
        state, set, [&](int c) { return Unsigned16{set.bzero[c]}; }, PhysicalValues{}, &pump);
    setChannelRanges(state, formatUnsigned16, 1.0, false);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageData");
    return false;
  }
}

bool loadAllImageDataFloat16(CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state, formatSigned16);
    MessagePump pump(ui);
    loadChannels(
        state, set, [&](int c) { return Signed16{set.bzero[c]}; }, PhysicalValues{}, &pump);
    setChannelRanges(state, formatSigned16, 1.0, false);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataFloat16");
    return false;
  }
}

bool loadAllImageDataInt32(CalibrationState& state, Ui& ui) {
  try {
    if (isPixInsight(state, ui)) {
      showPixInsightIntegerMessage(ui);
      return false;
    }
    LoadSet set = chosenFiles(state, formatInteger32);
    MessagePump pump(ui);
    loadChannels(
        state, set, [](int) { return Integer32{}; }, PhysicalValues{}, &pump);
    setChannelRanges(state, formatInteger32, 1.0, false);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataInt32.");
    return false;
  }
}

bool loadAllImageDataFloat32(CalibrationState& state, Ui& ui) {
  try {
    std::string key = fileSetKey(ui);
    if (key == state.pixelFileSet) return true;
    LoadSet set = chosenFiles(state, formatFloat32);
    const bool pixInsight = isPixInsight(state, ui);
    if (pixInsight) {
      if (!copyTimes40k(state, ui)) return false;
      for (int c = redIndex; c <= blueIndex; ++c) {
        set.files[c] = programFile(state, state.tempFileNames[c]);
        set.chosen[c].identity.reset();
        set.asStored[c] = true;
        set.dataBytes[c] = 0;
      }
    }
    MessagePump pump(ui);
    UnitRange unit;
    loadChannels(
        state, set, [&](int c) { return Float32{&set.files[c], pixInsight ? nullptr : &unit}; },
        PhysicalValues{true, 1.0, nullptr, pixInsight ? nullptr : &unit}, &pump);
    // Normalised data (every value of the three channels within 0..1) are
    // loaded again scaled to 0..65535.
    const bool normalised = !pixInsight && unit.all;
    if (normalised) {
      loadChannels(
          state, set, [&](int c) { return Float32{&set.files[c], nullptr, normalisedScale}; },
          PhysicalValues{true, normalisedScale}, &pump);
    }
    setChannelRanges(state, formatFloat32, pixInsight ? 65000.0 : normalised ? normalisedScale : 1.0,
                     pixInsight || normalised);
    state.pixelFileSet = key;
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataFloat32.");
    return false;
  }
}

bool loadAllImageDataOtherFormats(CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state, state.fileType);
    for (int c = redIndex; c <= blueIndex; ++c) set.asStored[c] = false;
    MessagePump pump(ui);
    UnitRange unit;
    const auto none = [](int) { return Integer32{}; };
    loadChannels(state, set, none, PhysicalValues{false, 1.0, nullptr, &unit}, &pump);
    const bool normalised = state.fileType == formatFloat64 && unit.all;
    if (normalised) loadChannels(state, set, none, PhysicalValues{false, normalisedScale}, &pump);
    setChannelRanges(state, state.fileType, normalised ? normalisedScale : 1.0, normalised);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataOtherFormats.");
    return false;
  }
}

bool loadAllImageDataByFormat(CalibrationState& state, Ui& ui) {
  switch (state.fileType) {
    case formatUnsigned16: return loadAllImageData(state, ui);
    case formatFloat32: return loadAllImageDataFloat32(state, ui);
    case formatInteger32: return loadAllImageDataInt32(state, ui);
    case formatSigned16: return loadAllImageDataFloat16(state, ui);
    case formatUnsigned8:
    case formatScaled16:
    case formatInteger64:
    case formatFloat64: return loadAllImageDataOtherFormats(state, ui);
    default:
      // Image selection accepts no other code; there is nothing to load.
      return false;
  }
}

bool copyTimes40k(const CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state, formatFloat32);
    ChunkBuffer buffer = newChunkBuffer();
    MessagePump pump(ui);
    for (int c = redIndex; c <= blueIndex; ++c) {
      if (!copyChannelTimes65000(state, ui, c, set.files[c], set.chosen[c], buffer, pump)) return false;
      pump.now();
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function copyTimes40k.");
    return false;
  }
}

void showPixInsightIntegerMessage(Ui& ui) {
  ui.showMessage(
      "Vellumar does not use PixInsight\n"
      "32-bit signed or unsigned integer files.\n"
      "\n"
      "Try 32-bit Floating Point.\n");
}

}  // namespace vellumar
