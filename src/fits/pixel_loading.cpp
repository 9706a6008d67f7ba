#include "fits/pixel_loading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/errors.h"
#include "core/message_pump.h"
#include "fits/header_cards.h"
#include "fits/pixel_format.h"

namespace vellumar {

namespace {

// Pixel data are read in chunks of this many bytes into one buffer, left
// uninitialised: only the bytes a read delivers are ever looked at.
constexpr size_t chunkBytes = 500000;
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

struct Float32 {
  static constexpr size_t bytesPerValue = 4;
  const std::filesystem::path* file;
  void convert(Bytes in, size_t count, int32_t* out, size_t first) const {
    bool allInRange = true;
    for (size_t i = 0; i < count; ++i) {
      float value = bigEndianFloat(in + 4 * i);
      bool ok = inInt32Range(value);
      allInRange &= ok;
      out[i] = ok ? roundToInt32(value) : 0;
    }
    if (allInRange) return;
    for (size_t i = 0; i < count; ++i) {
      float value = bigEndianFloat(in + 4 * i);
      if (inInt32Range(value)) continue;
      char number[64];
      std::snprintf(number, sizeof number, "%g", static_cast<double>(value));
      throw OperationError("The value " + std::string(number) + " of pixel " + std::to_string(first + i) +
                           " in \"" + file->string() + "\" is outside the range of 32-bit integers");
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
template <class Conversion>
void loadChannel(const std::filesystem::path& fileName, const Conversion& conversion,
                 std::vector<int32_t>& out, const ChunkBuffer& buffer, MessagePump* pump) {
  out.clear();
  RawFileReader file(fileName);
  if (!readHeaderRecords(file, KeptCards::none, nullptr)) throwHeaderEnds(fileName);
  // The file's size bounds what can be read: one allocation up front for
  // the usual case, and the array still grows with the data actually read.
  growFor(out, fileName, [&](auto& v) { v.reserve(file.size() / Conversion::bytesPerValue); });
  for (;;) {
    size_t got = file.read(buffer.get(), chunkBytes);
    size_t count = got / Conversion::bytesPerValue;
    size_t first = out.size();
    growFor(out, fileName, [&](auto& v) { v.resize(first + count); });
    conversion.convert(buffer.get(), count, out.data() + first, first);
    if (pump) pump->tick(static_cast<uint32_t>(count));
    if (got < chunkBytes) break;
  }
}

// What a load reads: the files and offsets as they were when it started, so
// that a file chosen while the window runs during the load does not mix in.
struct LoadSet {
  std::array<std::filesystem::path, 4> files;
  std::array<int32_t, 4> bzero{};
};

LoadSet chosenFiles(const CalibrationState& state) {
  LoadSet set;
  for (int c = redIndex; c <= blueIndex; ++c) {
    set.files[c] = state.imageInfo[c].fileName;
    set.bzero[c] = state.imageInfo[c].bzero;
  }
  return set;
}

// Loads the three channels in order. The arrays no longer hold the pixels
// of a kept image set once loading begins, so the re-use key is cleared.
template <class MakeConversion>
void loadChannels(CalibrationState& state, const LoadSet& set, MakeConversion makeConversion,
                  MessagePump* pump) {
  state.pixelFileSet.clear();
  ChunkBuffer buffer = newChunkBuffer();
  for (int c = redIndex; c <= blueIndex; ++c) {
    loadChannel(set.files[c], makeConversion(c), state.imageData[c], buffer, pump);
    if (pump) pump->now();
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

// One channel of copyTimes40k; false after the out-of-range message. The
// largest value is sought from 0.0, so data at or below 0 pass. The copy
// holds the chosen file's header records unchanged (every card of every
// record read, END and its padding included), then its 32-bit floats
// multiplied by 65000 in 32-bit floating point, big-endian, the last
// 2880-byte record padded with zero bytes.
bool copyChannelTimes65000(const CalibrationState& state, Ui& ui, int channel,
                           const std::filesystem::path& source, const ChunkBuffer& buffer,
                           MessagePump& pump) {
  std::vector<std::string> cards;
  std::vector<float> values;
  {
    RawFileReader file(source);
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

  float largest = 0.0f;
  for (float v : values)
    if (v > largest) largest = v;
  if (largest > 1.0f) {
    ui.showMessage(std::string(channelName(channel)) +
                   " data are not within the floating-point range of 0.0 to 1.00.");
    return false;
  }

  RawFileWriter copy(programFile(state, state.tempFileNames[channel]));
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
  copy.close();
  return true;
}

}  // namespace

bool loadAllImageData(CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state);
    loadChannels(
        state, set, [&](int c) { return Unsigned16{set.bzero[c]}; }, nullptr);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageData");
    return false;
  }
}

bool loadAllImageDataFloat16(CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state);
    loadChannels(
        state, set, [&](int c) { return Signed16{set.bzero[c]}; }, nullptr);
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
    LoadSet set = chosenFiles(state);
    MessagePump pump(ui);
    loadChannels(
        state, set, [](int) { return Integer32{}; }, &pump);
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
    LoadSet set = chosenFiles(state);
    if (isPixInsight(state, ui)) {
      if (!copyTimes40k(state, ui)) return false;
      for (int c = redIndex; c <= blueIndex; ++c) set.files[c] = programFile(state, state.tempFileNames[c]);
    }
    MessagePump pump(ui);
    loadChannels(
        state, set, [&](int c) { return Float32{&set.files[c]}; }, &pump);
    state.pixelFileSet = key;
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataFloat32.");
    return false;
  }
}

bool copyTimes40k(const CalibrationState& state, Ui& ui) {
  try {
    LoadSet set = chosenFiles(state);
    ChunkBuffer buffer = newChunkBuffer();
    MessagePump pump(ui);
    for (int c = redIndex; c <= blueIndex; ++c) {
      if (!copyChannelTimes65000(state, ui, c, set.files[c], buffer, pump)) return false;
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
