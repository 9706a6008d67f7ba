#include "fits/pixel_loading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fitsio.h>

#include <limits>

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/message_pump.h"
#include "core/parallel_work.h"
#include "fits/cfitsio_file.h"
#include "fits/fits_header.h"
#include "fits/float_values.h"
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
// 8-bit data: 0..255 standing for 0..65535.
constexpr double eightBitScale = 257.0;
using ChunkBuffer = std::unique_ptr<unsigned char[]>;
ChunkBuffer newChunkBuffer() { return ChunkBuffer(new unsigned char[chunkBytes]); }

using Bytes = const unsigned char*;

inline uint32_t bigEndian16(Bytes p) { return (uint32_t{p[0]} << 8) | p[1]; }

inline uint32_t bigEndian32(Bytes p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

#if defined(__SSE2__)
// Four 32-bit big-endian words as numbers. The compiler cannot turn the
// bytes of whole vectors with the baseline instructions, so it is written
// out: bytes swapped within each half of a word, then the halves.
inline __m128i bigEndianWords4(Bytes p) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

// The 32-bit big-endian words in[0 .. count - 1] as numbers, stored as
// 4-byte words from `out` on (ints or the bits of floats).
void bigEndianWords(Bytes in, size_t count, void* out) {
  auto* to = static_cast<unsigned char*>(out);
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), bigEndianWords4(in + 4 * i));
#endif
  for (; i < count; ++i) {
    uint32_t word = bigEndian32(in + 4 * i);
    std::memcpy(to + 4 * i, &word, sizeof word);
  }
}

// How one loader turns the bytes of a chunk into stored values.
// The 16-bit conversions add BZERO and fold the sum back into the format's
// range. With an offset of usual size the sum fits 32 bits and the loop
// vectorises; any other offset is added in 64 bits.
template <int64_t largest>
struct Sixteen {
  static constexpr size_t bytesPerValue = 2;
  static constexpr bool narrowable = true;
  int64_t bzero;
  // The values fit 16 bits when BZERO lies within one format's range of 0:
  // then every value, folded, lies within 0..65535 (unsigned) or
  // -32768..32767 (signed) and is kept in that type, half the memory.
  PixelStorage storage() const {
    if constexpr (largest == 65535) return bzero >= 0 && bzero <= 65536 ? PixelStorage::uint16 : PixelStorage::int32;
    else return bzero >= -32768 && bzero <= 32768 ? PixelStorage::int16 : PixelStorage::int32;
  }
  template <class T>
  void convert(Bytes in, size_t count, T* out, size_t /*first*/) const {
    if (bzero > -(int64_t{1} << 30) && bzero < (int64_t{1} << 30)) {
      const int32_t offset = static_cast<int32_t>(bzero);
      for (size_t i = 0; i < count; ++i) {
        int32_t v = static_cast<int32_t>(bigEndian16(in + 2 * i)) + offset;
        out[i] = static_cast<T>(v > largest ? v - 65536 : v);
      }
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      int64_t v = int64_t{bigEndian16(in + 2 * i)} + bzero;
      if (v > largest) v -= 65536;
      out[i] = static_cast<T>(v);
    }
  }
};

using Unsigned16 = Sixteen<65535>;
using Signed16 = Sixteen<32767>;

struct Integer32 {
  static constexpr size_t bytesPerValue = 4;
  static constexpr bool narrowable = false;
  PixelStorage storage() const { return PixelStorage::int32; }
  void convert(Bytes in, size_t count, int32_t* out, size_t /*first*/) const {
    // The same bits: a signed value is its two's complement word.
    bigEndianWords(in, count, out);
  }
};

// 32-bit floats as the file stores them: blank pixels (NaN, infinite) loaded
// as blankPixel and counted, the others rounded (float_values.h); where the
// values lie counted too when countRange (to tell normalised data).
struct Float32 {
  static constexpr size_t bytesPerValue = 4;
  static constexpr bool narrowable = false;
  PixelStorage storage() const { return PixelStorage::int32; }
  const std::filesystem::path* file;
  bool countRange = false;
  // Loaded value per stored value: 1, or 65535 for normalised data, whose
  // values are multiplied in double precision before rounding.
  double scale = 1.0;
  size_t imagePixels = SIZE_MAX;  // the values counted in the census
  FloatCensus* census = nullptr;  // the piece's own (withCensus)
  void convert(Bytes in, size_t count, int32_t* out, size_t first) const {
    // The words turned into the floats' bits in place first; then each pass
    // reads them in order from there. Values beyond the image (padding) are
    // converted alike, not counted.
    bigEndianWords(in, count, out);
    const size_t counted = first >= imagePixels ? 0 : std::min(count, imagePixels - first);
    if (countRange) countFloatRanges(out, counted, first, *census);
    roundFloatWords(out, counted, scale, first, *file, *census);
    FloatCensus beyond;
    roundFloatWords(out + counted, count - counted, scale, first + counted, *file, beyond);
  }
};

// Physical values (BZERO and BSCALE applied by cfitsio) to loaded values:
// multiplied by the scale, rounded to the nearest integer (ties to even).
// Integer data are limited to the 32-bit range (an unsigned 32-bit value
// above 2147483647 is kept as 2147483647); floating-point data as
// roundPhysicalFloats says (blanks, the census, a value outside the range
// an error).
struct PhysicalValues {
  bool floating = false;
  double scale = 1.0;
  const std::filesystem::path* file = nullptr;
  bool countRange = false;
  FloatCensus* census = nullptr;  // the piece's own (withCensus)
  void convert(const double* in, size_t count, int32_t* out, size_t first) const {
    if (!floating) {
      for (size_t i = 0; i < count; ++i) {
        double value = std::clamp(in[i] * scale, -2147483648.0, 2147483647.0);
        out[i] = static_cast<int32_t>(std::nearbyint(value));
      }
      return;
    }
    roundPhysicalFloats(in, count, out, scale, countRange, first, *file, *census);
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

// The address of element `first` of `out` in its storage.
void* elementsFrom(PixelArray& out, size_t first) {
  if (uint16_t* p = out.uint16Data()) return p + first;
  if (int16_t* p = out.int16Data()) return p + first;
  return out.data() + first;
}

// Converts `count` values into `into`, elements of `storage`, from element
// `done` on.
template <class Conversion>
void convertInto(const Conversion& conversion, PixelStorage storage, Bytes in, size_t count, void* into, size_t done,
                 size_t first) {
  if constexpr (Conversion::narrowable) {
    if (storage == PixelStorage::uint16) return conversion.convert(in, count, static_cast<uint16_t*>(into) + done, first);
    if (storage == PixelStorage::int16) return conversion.convert(in, count, static_cast<int16_t*>(into) + done, first);
  }
  conversion.convert(in, count, static_cast<int32_t*>(into) + done, first);
}

// A conversion with the census of its own piece: the pieces of a load are
// converted at once, each keeping its own record.
template <class Conversion>
Conversion withCensus(Conversion conversion, FloatCensus*) {
  return conversion;
}
Float32 withCensus(Float32 conversion, FloatCensus* census) {
  conversion.census = census;
  return conversion;
}
PhysicalValues withCensus(PhysicalValues conversion, FloatCensus* census) {
  conversion.census = census;
  return conversion;
}

// Reads the slot's plane of an image through cfitsio (any layout, any
// BITPIX) as physical values into `out`, converted by `conversion`.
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

// What a load reads: the files and offsets as they were when it started, so
// that a file chosen while the window runs during the load does not mix in.
struct LoadSet {
  std::array<std::filesystem::path, 4> files;
  std::array<int32_t, 4> bzero{};
  std::array<ImageLayout, 4> layouts;
  // Read byte by byte by the format's own conversion, at most dataBytes
  // bytes (0: up to the end of the file); otherwise through cfitsio.
  std::array<bool, 4> asStored{};
  std::array<unsigned long long, 4> dataBytes{};
  std::array<ChosenIdentity, 4> chosen;
  // The image's pixels (width x height) among the values read: the census
  // of floating-point data counts those alone, not the padding after them.
  std::array<size_t, 4> imagePixels{};
};

// The pixels of the primary array the header describes (the product of its
// axis lengths); every value read when the header is not kept or says no
// size.
size_t headerPixels(const std::optional<std::vector<std::string>>& cards) {
  const std::optional<long long> axes = cards ? cardInteger(*cards, "NAXIS") : std::nullopt;
  if (!axes || *axes < 1 || *axes > 999) return SIZE_MAX;
  size_t pixels = 1;
  for (long long k = 1; k <= *axes; ++k) {
    const std::optional<long long> length = cardInteger(*cards, "NAXIS" + std::to_string(k));
    if (!length || *length < 1 || static_cast<unsigned long long>(*length) > SIZE_MAX / pixels) return SIZE_MAX;
    pixels *= static_cast<size_t>(*length);
  }
  return pixels;
}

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
    set.imagePixels[c] = l.known && l.width > 0 && l.height > 0
                             ? static_cast<size_t>(l.width) * static_cast<size_t>(l.height)
                             : headerPixels(state.fitsHeaders[c]);
    if (l.known && l.width > 0 && l.height > 0 && l.bitpix != 0) {
      const unsigned long long bytes = static_cast<unsigned long long>(l.width) * static_cast<unsigned long long>(l.height) *
                                       static_cast<unsigned long long>(std::abs(l.bitpix) / 8);
      set.dataBytes[c] = (bytes + fitsRecordBytes - 1) / fitsRecordBytes * fitsRecordBytes;
    }
  }
  return set;
}

// The pixels of a load, converted on every core. A channel stored as its
// format says is read in pieces, each on a worker with a buffer of its own
// and converted into its place in the channel's array, which is sized once
// for all of them; a channel read through cfitsio is one piece of its own.
// What the pieces of a load read and write is fixed before any of them
// runs, and the pieces are numbered in file order, channel by channel, so
// that the first failure in that order is the one reported.
class ParallelLoad {
 public:
  explicit ParallelLoad(MessagePump* pump) : pump_(pump) {}

  // A channel (colour slot `slot`) stored as its format says: its header
  // skipped here, its data (every whole value of at most dataBytes bytes, 0
  // for up to the end of the file) cut into pieces. Raises what opening and
  // the header raise.
  template <class Conversion>
  void addStored(int slot, const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                 const Conversion& conversion, PixelArray& out, unsigned long long dataBytes) {
    out.clear();
    auto file = std::make_shared<RawFileReader>(fileName);
    refuseIfChanged(file->identity(), chosen, fileName);
    if (!readHeaderRecords(*file, KeptCards::none, nullptr)) throwHeaderEnds(fileName);
    const unsigned long long start = file->position();
    unsigned long long bytes = file->size() > start ? file->size() - start : 0;
    if (dataBytes != 0) bytes = std::min(bytes, dataBytes);
    constexpr size_t valueBytes = Conversion::bytesPerValue;
    const size_t values = static_cast<size_t>(bytes / valueBytes);
    const PixelStorage storage = conversion.storage();
    growFor(out, fileName, [&](auto& v) { v.resizeForOverwrite(values, storage); });
    const size_t channel = channels_.size();
    channels_.push_back({slot, &out, valueBytes, values});
    size_t first = 0;
    do {
      const size_t count = std::min(pieceValues(valueBytes), values - first);
      const size_t piece = pieces_.size();
      pieces_.push_back({channel, first, count, count, FloatCensus{}});
      void* into = elementsFrom(out, first);
      const unsigned long long at = start + static_cast<unsigned long long>(first) * valueBytes;
      work_.push_back([this, file, conversion, storage, piece, into, at, count](unsigned worker) {
        Piece& p = pieces_[piece];
        const Conversion convert = withCensus(conversion, &p.census);
        unsigned char* buffer = bufferOf(worker);
        constexpr size_t chunkValues = chunkBytes / valueBytes;
        for (size_t done = 0; done < count;) {
          const size_t want = std::min(chunkValues, count - done);
          const size_t got = file->readAt(buffer, want * valueBytes, at + done * valueBytes) / valueBytes;
          convertInto(convert, storage, buffer, got, into, done, p.first + done);
          done += got;
          if (got < want) {
            // The file ended early (it changed since it was opened): the
            // channel ends with the last whole value read.
            p.read = done;
            return;
          }
        }
      });
      first += count;
    } while (first < values);
  }

  // A channel (colour slot `slot`) read through cfitsio, as one piece.
  void addThroughCfitsio(int slot, const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                         const ImageLayout& layout, const PhysicalValues& conversion, PixelArray& out) {
    out.clear();
    const size_t piece = pieces_.size();
    pieces_.push_back({channels_.size(), 0, 0, 0, FloatCensus{}});
    channels_.push_back({slot, &out, 0, 0});
    work_.push_back([this, fileName, chosen, layout, conversion, piece, &out](unsigned) {
      loadChannelThroughCfitsio(fileName, chosen, layout, withCensus(conversion, &pieces_[piece].census), out,
                                nullptr);
    });
    cfitsioPieces_.push_back(piece);
  }

  // Runs the pieces added so far, the window's thread letting window
  // messages run through the pump between its own pieces, and forgets them.
  // `census`, when given, gets each channel's census, by its slot, the
  // pieces' joined in file order. Raises the first failure in file order.
  void run(ChannelCensus* census) {
    // cfitsio reads one file on several threads only where it was built for
    // it; elsewhere its channels are read one after the other.
    const unsigned threads = !cfitsioPieces_.empty() && !fits_is_reentrant() ? 1 : usableCores();
    buffers_.resize(std::min<size_t>(threads, work_.size()));
    forEachInParallel(
        work_.size(), threads, [&](size_t k, unsigned worker) { work_[k](worker); },
        [&](size_t k) {
          if (pump_) pump_->tick(static_cast<uint32_t>(std::min<size_t>(pieces_[k].count, UINT32_MAX)));
        });
    for (const Piece& p : pieces_) {
      Channel& c = channels_[p.channel];
      if (census) (*census)[c.slot].add(p.census);
      if (p.read < p.count) c.values = std::min(c.values, p.first + p.read);
    }
    for (const Channel& c : channels_)
      if (c.valueBytes != 0 && c.values < c.out->size()) c.out->resizeForOverwrite(c.values);
    work_.clear();
    pieces_.clear();
    channels_.clear();
    cfitsioPieces_.clear();
    if (pump_) pump_->now();
  }

 private:
  struct Channel {
    int slot;
    PixelArray* out;
    size_t valueBytes;  // 0 for a channel read through cfitsio
    size_t values;      // whole values read
  };
  struct Piece {
    size_t channel;
    size_t first;  // the piece's first value in its channel
    size_t count;  // values it should read
    size_t read;   // values it read
    FloatCensus census;
  };

  // Pieces of about 4 MB of file: enough of them for every core, few
  // enough that handing them out costs nothing.
  static size_t pieceValues(size_t valueBytes) { return (size_t{4} << 20) / valueBytes; }

  unsigned char* bufferOf(unsigned worker) {
    ChunkBuffer& buffer = buffers_[worker];
    if (!buffer) buffer = newChunkBuffer();
    return buffer.get();
  }

  MessagePump* pump_;
  std::vector<std::function<void(unsigned)>> work_;
  std::deque<Piece> pieces_;  // stable: the pieces' work refers to them
  std::vector<Channel> channels_;
  std::vector<size_t> cfitsioPieces_;
  std::vector<ChunkBuffer> buffers_;
};

// Loads the three channels: each image as stored through its format's
// conversion, every other form through cfitsio, on every core. The arrays
// no longer hold the pixels of a kept image set once loading begins, so the
// re-use key is cleared. A channel that cannot be opened is reported after
// the channels before it have been loaded, as when they were loaded one
// after the other. Returns the census of each channel's floating-point
// values (none for integer data).
template <class MakeConversion>
ChannelCensus loadChannels(CalibrationState& state, const LoadSet& set, MakeConversion makeConversion,
                           const PhysicalValues& physical, MessagePump* pump) {
  state.pixelFileSet.clear();
  ParallelLoad load(pump);
  ChannelCensus census;
  for (int c = redIndex; c <= blueIndex; ++c) {
    try {
      if (set.asStored[c]) {
        load.addStored(c, set.files[c], set.chosen[c], makeConversion(c), state.imageData[c], set.dataBytes[c]);
      } else {
        PhysicalValues conversion = physical;
        conversion.file = &set.files[c];
        conversion.floating = set.layouts[c].bitpix < 0;
        load.addThroughCfitsio(c, set.files[c], set.chosen[c], set.layouts[c], conversion, state.imageData[c]);
      }
    } catch (...) {
      load.run(nullptr);
      throw;
    }
  }
  load.run(&census);
  return census;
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

// The channels' ranges after a load; their blank pixels from the census of
// floating-point data (integer data have none).
void setChannelRanges(CalibrationState& state, int formatCode, double loadedPerPhysical, bool unitFloats,
                      const ChannelCensus& census = {}) {
  for (int c = redIndex; c <= blueIndex; ++c) {
    const ImageLayout& l = state.imageLayouts[c];
    ChannelRange& range = state.channelRanges[c];
    range.loadedPerPhysical = loadedPerPhysical;
    range.blankPixels = census[c].blanks;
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

// Whether the channel's largest value, sought from 0.0 (so data at or below
// 0 pass), is at most 1.0. NaN and infinite values are blank pixels, no
// value.
bool withinUnitRange(const std::vector<float>& values) {
  float largest = 0.0f;
  for (float v : values)
    if (v > largest && std::isfinite(v)) largest = v;
  return largest <= 1.0f;
}

void showOutsideUnitRange(Ui& ui, int channel) {
  ui.showMessage(std::string(channelName(channel)) + " data are not within the floating-point range of 0.0 to 1.00.");
}

// What one channel's copy reads and writes, taken from the state before the
// copies are made on worker threads (the window may change the state
// meanwhile).
struct CopyJob {
  std::filesystem::path source;
  ChosenIdentity chosen;
  std::filesystem::path copy;
  bool asStored = true;
  ImageLayout layout;
  std::vector<std::string> cards;  // the chosen image's header, for a mono copy
};

// One channel of copyTimes40k: false, nothing written, when the channel's
// largest value is above 1.0. The copy holds the chosen file's header
// records unchanged (every card of every record read, END and its padding
// included), then its 32-bit floats multiplied by 65000 in 32-bit floating
// point, big-endian, the last 2880-byte record padded with zero bytes. A
// plane of a colour image or an image in an extension is written as a mono
// copy with its own keywords (writeMonoCopy) instead. Touches nothing but
// the files and `buffer` (chunkBytes bytes).
bool writeCopyTimes65000(const CopyJob& job, unsigned char* buffer) {
  std::vector<std::string> cards;
  std::vector<float> values;
  if (!job.asStored) {
    values = readPlaneValues(job.source, job.layout, job.layout.plane);
    if (!withinUnitRange(values)) return false;
    for (float& v : values) v *= 65000.0f;
    writeMonoCopy(job.copy, job.cards, job.layout.width, job.layout.height, values);
    return true;
  }
  {
    RawFileReader file(job.source);
    refuseIfChanged(file.identity(), job.chosen, job.source);
    if (!readHeaderRecords(file, KeptCards::wholeRecords, &cards)) throwHeaderEnds(job.source);
    growFor(values, job.source, [&](auto& v) { v.reserve(file.size() / 4); });
    for (;;) {
      size_t got = file.read(buffer, chunkBytes);
      size_t count = got / 4;
      size_t first = values.size();
      growFor(values, job.source, [&](auto& v) { v.resize(first + count); });
      bigEndianWords(buffer, count, values.data() + first);
      if (got < chunkBytes) break;
    }
  }

  if (!withinUnitRange(values)) return false;

  // Written afresh and renamed into place: a link planted at the copy's name
  // is replaced, never written through.
  FreshFile copy(job.copy);
  for (const std::string& card : cards) copy.write(card.data(), card.size());
  constexpr size_t valuesPerRecord = fitsRecordBytes / 4;
  size_t written = 0;
  while (written < values.size()) {
    size_t count = std::min(values.size() - written, chunkBytes / 4);
    for (size_t i = 0; i < count; ++i) {
      float scaled = values[written + i] * 65000.0f;
      uint32_t bits;
      std::memcpy(&bits, &scaled, sizeof bits);
      buffer[4 * i] = static_cast<unsigned char>(bits >> 24);
      buffer[4 * i + 1] = static_cast<unsigned char>(bits >> 16);
      buffer[4 * i + 2] = static_cast<unsigned char>(bits >> 8);
      buffer[4 * i + 3] = static_cast<unsigned char>(bits);
    }
    copy.write(buffer, 4 * count);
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

// How the floating-point data just loaded are to be read, from their census
// (float_values.h): nothing, after the message naming the cause, for a
// channel without a value and for data neither normalised nor in ADU. Without
// the range counted (PixInsight data, already scaled) they are as they are.
std::optional<FloatScale> dataScale(Ui& ui, const ChannelCensus& census, bool rangeCounted) {
  std::string refusal;
  if (std::optional<std::string> empty = channelWithoutValues(census)) {
    refusal = *empty;
  } else if (!rangeCounted) {
    return FloatScale::asTheyAre;
  } else if (FloatScale scale = floatScaleOf(census, refusal); scale != FloatScale::refused) {
    return scale;
  }
  ui.showMessage(refusal);
  return std::nullopt;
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
        set.asStored[c] = true;
        set.dataBytes[c] = 0;
        set.chosen[c].identity.reset();
      }
    }
    MessagePump pump(ui);
    const ChannelCensus census = loadChannels(
        state, set, [&](int c) { return Float32{&set.files[c], !pixInsight, 1.0, set.imagePixels[c]}; },
        PhysicalValues{true, 1.0, nullptr, !pixInsight}, &pump);
    // Normalised data are loaded again scaled to 0..65535.
    const std::optional<FloatScale> scale = dataScale(ui, census, !pixInsight);
    if (!scale) return false;
    const bool normalised = *scale == FloatScale::normalised;
    if (normalised) {
      loadChannels(
          state, set, [&](int c) { return Float32{&set.files[c], false, normalisedScale, set.imagePixels[c]}; },
          PhysicalValues{true, normalisedScale}, &pump);
    }
    setChannelRanges(state, formatFloat32, pixInsight ? 65000.0 : normalised ? normalisedScale : 1.0,
                     pixInsight || normalised, census);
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
    const auto none = [](int) { return Integer32{}; };
    // 8-bit data are loaded on the 16-bit scale, so that the sky levels and
    // fluxes keep their fractions and the minimum flux its meaning.
    const double scale = state.fileType == formatUnsigned8 ? eightBitScale : 1.0;
    const bool floating = state.fileType == formatFloat64;
    const ChannelCensus census = loadChannels(state, set, none, PhysicalValues{false, scale, nullptr, true}, &pump);
    bool normalised = false;
    if (floating) {
      const std::optional<FloatScale> found = dataScale(ui, census, true);
      if (!found) return false;
      normalised = *found == FloatScale::normalised;
    }
    if (normalised) loadChannels(state, set, none, PhysicalValues{false, normalisedScale}, &pump);
    setChannelRanges(state, state.fileType, normalised ? normalisedScale : scale, normalised, census);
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
    std::array<CopyJob, 4> jobs;
    for (int c = redIndex; c <= blueIndex; ++c) {
      CopyJob& job = jobs[c];
      job.source = set.files[c];
      job.chosen = set.chosen[c];
      job.copy = programFile(state, state.tempFileNames[c]);
      job.asStored = readAsStored(state, c, formatFloat32);
      job.layout = state.imageLayouts[c];
      if (!job.asStored) job.cards = *state.fitsHeaders[c];
    }
    // The three copies at once, the window breathing meanwhile; then their
    // outcomes in channel order, as if made one after the other: the first
    // channel out of range is reported and the copies after it are taken
    // back, the first error raised.
    std::array<bool, 4> inRange{};
    std::array<std::exception_ptr, 4> failed;
    std::vector<ChunkBuffer> buffers(3);
    MessagePump pump(ui);
    forEachOnWorkers(
        3, usableCores(),
        [&](size_t k, unsigned worker) {
          const int c = redIndex + static_cast<int>(k);
          if (!buffers[worker]) buffers[worker] = newChunkBuffer();
          try {
            inRange[c] = writeCopyTimes65000(jobs[c], buffers[worker].get());
          } catch (...) {
            failed[c] = std::current_exception();
          }
        },
        [&] { pump.now(); }, std::chrono::milliseconds(20));
    for (int c = redIndex; c <= blueIndex; ++c) {
      if (failed[c] || !inRange[c]) {
        for (int later = c + 1; later <= blueIndex; ++later) {
          std::error_code ec;
          if (!failed[later] && inRange[later]) std::filesystem::remove(jobs[later].copy, ec);
        }
        if (failed[c]) std::rethrow_exception(failed[c]);
        showOutsideUnitRange(ui, c);
        return false;
      }
    }
    pump.now();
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
