// The pixels of a load read on every core: the stored bytes cut into pieces
// or a channel read through cfitsio, and the three channels loaded into
// imageData through a format's conversion.
#pragma once

#include <algorithm>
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
  void run(ChannelCensus* census);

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
      } else {
        PhysicalValues conversion = physical;
        conversion.file = &set.files[c];
        conversion.floating = set.layouts[c].bitpix < 0;
        load.addThroughCfitsio(c, set.files[c], set.chosen[c], set.layouts[c], conversion,
                               pixels.imageData[c]);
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
