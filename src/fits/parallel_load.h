// The pixels of a load read on every core: the stored bytes cut into pieces
// or a channel read through cfitsio, and the three channels loaded into
// imageData through a format's conversion.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/state/loaded_pixels.h"
#include "core/state/reuse_keys.h"
#include "core/message_pump.h"
#include "core/pixel_array.h"
#include "fits/cfitsio_loading.h"
#include "fits/float_values.h"
#include "fits/header_cards.h"
#include "fits/load_set.h"
#include "fits/narrow_values.h"
#include "fits/pixel_chunks.h"
#include "fits/raw_file.h"

namespace vellumar::loading {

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
// converted at once, each keeping its own record (the floating-point
// conversions count one; the integer ones have none).
template <class Conversion>
Conversion withCensus(Conversion conversion, FloatCensus* census) {
  if constexpr (requires { conversion.census; }) conversion.census = census;
  return conversion;
}

// The pixels of a load, converted on every core. A channel stored as its
// format says is read in pieces, each on a worker with a buffer of its own
// and converted into its place in the channel's array, which is sized once
// for all of them; a channel read through cfitsio is read in pieces of
// whole rows, each worker through a handle of its own, after the checks of
// a tile-compressed image (its tiles in ranges, then its pixel checksum)
// have run on every core too. A channel whose values are known to fit 16
// bits is held in 16 bits; one that may hold any value (32 and 64-bit,
// scaled and floating-point data) starts in 16 bits and is loaded again in
// 32 as soon as a value that does not fit turns up (narrow_values.h).
// What the pieces of a load read and write is fixed before any of them
// runs, and the pieces are numbered in file order, channel by channel, so
// that the first failure in that order is the one reported.
class ParallelLoad {
 public:
  explicit ParallelLoad(MessagePump* pump);
  ~ParallelLoad();
  ParallelLoad(const ParallelLoad&) = delete;
  ParallelLoad& operator=(const ParallelLoad&) = delete;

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
    // Data of 32 bits are tried in 16 (a value that does not fit widens the
    // channel); the 16-bit conversions know their storage.
    constexpr bool tried = !Conversion::narrowable;
    Channel& channel = addChannel(slot, out, fileName, valueBytes, values,
                                  tried ? PixelStorage::uint16 : conversion.storage(), tried);
    channel.read = [file, conversion, start](Channel& ch, Piece& p, unsigned char* buffer, unsigned) {
      const Conversion convert = withCensus(conversion, &p.census);
      void* into = elementsOf(ch, p);
      const size_t intoBytes = elementBytes(ch.storage);
      constexpr size_t chunkValues = chunkBytes / valueBytes;
      for (size_t done = 0; done < p.count;) {
        if (ch.mayWiden && ch.wide.load(std::memory_order_relaxed)) return;
        const size_t want = std::min(chunkValues, p.count - done);
        const size_t got = file->readAt(buffer, want * valueBytes, start + (p.first + done) * valueBytes) / valueBytes;
        if (tried && ch.storage != PixelStorage::int32) {
          // Converted in place in the buffer (4-byte values become 4-byte
          // integers), then stored narrow if they fit.
          auto* words = reinterpret_cast<int32_t*>(buffer);
          convert.convert(buffer, got, words, p.first + done);
          if (!storeIfTheyFit(words, got, ch.storage, static_cast<char*>(into) + done * intoBytes)) {
            ch.wide.store(true, std::memory_order_relaxed);
            return;
          }
        } else {
          convertInto(convert, ch.storage, buffer, got, into, done, p.first + done);
        }
        notePeak(ch, p, done, static_cast<char*>(into) + done * intoBytes, got);
        done += got;
        if (got < want) {
          // The file ended early (it changed since it was opened): the
          // channel ends with the last whole value read.
          p.read = done;
          return;
        }
      }
    };
    cutIntoPieces(channel, (size_t{4} << 20) / valueBytes);
  }

  // The channel added last notes the peak of its first `values` values
  // alone (the image's pixels, not the padding after them).
  void notePeakOfFirst(size_t values) { channels_.back().peakValues = values; }

  // A channel (colour slot `slot`) read through cfitsio, its file opened
  // here (CfitsioPlane). Raises what opening raises.
  void addThroughCfitsio(int slot, const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                         const ImageLayout& layout, const PhysicalValues& conversion, PixelArray& out);

  // Runs the pieces added so far, the window's thread letting window
  // messages run through the pump between its own pieces, and forgets them.
  // `census`, when given, gets each channel's census, by its slot, the
  // pieces' joined in file order. Raises the first failure in file order.
  void run(ChannelCensus* census);

 private:
  struct Piece {
    size_t first;  // the piece's first value in its channel
    size_t count;  // values it should read
    size_t read;   // values it read
    FloatCensus census;
    uint32_t pixelSum = 0;  // of a tile-compressed image decoded here: its stored values' checksum
    ChannelPeak peak;       // of the values it stored, noted while they are in the cache
  };
  struct Channel {
    int slot = 0;
    PixelArray* out = nullptr;
    const std::filesystem::path* fileName = nullptr;
    size_t valueBytes = 0;  // 0 for a channel read through cfitsio
    size_t values = 0;      // whole values read
    PixelStorage storage = PixelStorage::int32;
    char* elements = nullptr;  // the array's first element in its storage, for the workers
    size_t peakValues = SIZE_MAX;  // the leading values whose peak the array gets
    bool mayWiden = false;  // the storage was chosen before the values were known
    std::atomic<bool> wide{false};  // a value did not fit: load it again in 32 bits
    std::shared_ptr<const CfitsioPlane> plane;  // for a channel read through cfitsio
    bool decodedHere = false;  // its tiles checked and decoded in its pieces (decodeTile)
    std::vector<Piece> pieces;
    // Reads one piece into the channel's array on a worker; `buffer` is
    // the worker's.
    std::function<void(Channel&, Piece&, unsigned char* buffer, unsigned worker)> read;
  };

  // The first element of piece `p` in its channel's array.
  static void* elementsOf(const Channel& ch, const Piece& p) {
    return ch.elements + p.first * elementBytes(ch.storage);
  }
  // Adds the peak of `count` elements just stored at `stored` (element
  // `done` of piece `p`), those among the channel's peakValues, to the
  // piece's.
  static void notePeak(const Channel& ch, Piece& p, size_t done, const void* stored, size_t count);
  // The channel's array sized for its values in `storage`.
  static void sizeArray(Channel& ch, PixelStorage storage);
  Channel& addChannel(int slot, PixelArray& out, const std::filesystem::path& fileName, size_t valueBytes,
                      size_t values, PixelStorage storage, bool mayWiden);
  void cutIntoPieces(Channel& channel, size_t pieceValues);
  // A tile-compressed channel whose tiles are checked and decoded here, a
  // range of tiles a piece.
  void addDecodedHere(Channel& channel, size_t index, const PhysicalValues& conversion);
  // Physical values physical[0 .. count - 1] (the channel's values from
  // `first` on, element `done` of the piece at `into`) converted and stored
  // in the channel's storage, through `scratch` when narrow; false, the
  // channel marked to be widened, when one does not fit.
  static bool storePhysical(Channel& ch, const PhysicalValues& convert, const double* physical, int32_t* scratch,
                            char* into, size_t done, size_t count, size_t first);

  struct Impl;
  MessagePump* pump_;
  std::deque<Channel> channels_;  // stable: the pieces' work refers to them
  std::unique_ptr<Impl> impl_;
};

// Loads the three channels: each image as stored through its format's
// conversion, every other form through cfitsio, on every core. The arrays
// no longer hold the pixels of a kept image set once loading begins, so the
// re-use key is cleared. A channel that cannot be opened is reported after
// the channels before it have been loaded, as when they were loaded one
// after the other. Returns the census of each channel's floating-point
// values (none for integer data).
template <class MakeConversion>
ChannelCensus loadChannels(ReuseKeys& reuse, LoadedPixels& pixels, const LoadSet& set,
                           MakeConversion makeConversion, const PhysicalValues& physical, MessagePump* pump) {
  reuse.pixelFileSet.clear();
  ParallelLoad load(pump);
  ChannelCensus census;
  for (int c = redIndex; c <= blueIndex; ++c) {
    try {
      if (set.asStored[c]) {
        load.addStored(c, set.files[c], set.chosen[c], makeConversion(c), pixels.imageData[c],
                       set.dataBytes[c]);
        load.notePeakOfFirst(set.imagePixels[c]);
      } else {
        PhysicalValues conversion = physical;
        conversion.file = &set.files[c];
        conversion.floating = set.layouts[c].bitpix < 0;
        load.addThroughCfitsio(c, set.files[c], set.chosen[c], set.layouts[c], conversion,
                               pixels.imageData[c]);
        load.notePeakOfFirst(set.imagePixels[c]);
      }
    } catch (...) {
      load.run(nullptr);
      throw;
    }
  }
  load.run(&census);
  return census;
}

}  // namespace vellumar::loading
