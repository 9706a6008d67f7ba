#include "fits/parallel_load.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>

#include <fitsio.h>

#include "core/parallel_work.h"
#include "fits/value_peaks.h"

namespace vellumar::loading {

namespace {

// Pieces of a channel read through cfitsio: about 1 M values, whole reads.
constexpr size_t cfitsioPieceValues = size_t{1} << 20;

// A task of one phase of the load: work on a worker, for a channel (its
// index in file order), the values it stands for (the pump's ticks).
struct Task {
  size_t channel;
  size_t ticks;
  std::function<void(unsigned)> work;
};

// The first failure in file order: its channel and what it raised. A
// later phase's failure replaces one of the same channel: only the load in
// 32 bits runs a channel again, and it finds the channel's first failure in
// full.
struct Failure {
  size_t channel = SIZE_MAX;
  std::exception_ptr error;
  void take(size_t at, std::exception_ptr e) {
    if (at <= channel) channel = at, error = std::move(e);
  }
};

}  // namespace

// What the workers keep between their pieces: a read buffer each and the
// cfitsio handles each opened, one a channel for the checks (with cfitsio's
// scaling off) and one for the pixels.
struct ParallelLoad::Impl {
  struct Worker {
    ChunkBuffer buffer;
    std::unique_ptr<double[]> physical;
    size_t physicalSize = 0;
    std::unique_ptr<int32_t[]> loaded;
    std::array<std::unique_ptr<CfitsioFile>, 4> checkHandles, pixelHandles;
  };
  std::vector<Worker> workers;

  unsigned char* bufferOf(unsigned worker) {
    ChunkBuffer& buffer = workers[worker].buffer;
    if (!buffer) buffer = newChunkBuffer();
    return buffer.get();
  }
  CfitsioFile& handleOf(std::array<std::unique_ptr<CfitsioFile>, 4>& handles, size_t channel,
                        const CfitsioPlane& plane) {
    std::unique_ptr<CfitsioFile>& handle = handles[channel];
    if (!handle) handle = std::make_unique<CfitsioFile>(plane.handle());
    return *handle;
  }
  // Room for `count` physical and loaded values.
  void scratch(Worker& w, size_t count) {
    if (w.physicalSize >= count) return;
    w.physical.reset(new double[count]);
    w.loaded.reset(new int32_t[count]);
    w.physicalSize = count;
  }
};

ParallelLoad::ParallelLoad(MessagePump* pump) : pump_(pump), impl_(std::make_unique<Impl>()) {}
ParallelLoad::~ParallelLoad() = default;

ParallelLoad::Channel& ParallelLoad::addChannel(int slot, PixelArray& out, const std::filesystem::path& fileName,
                                                size_t valueBytes, size_t values, PixelStorage storage,
                                                bool mayWiden) {
  Channel& c = channels_.emplace_back();
  c.slot = slot;
  c.out = &out;
  c.fileName = &fileName;
  c.valueBytes = valueBytes;
  c.values = values;
  c.mayWiden = mayWiden && storage != PixelStorage::int32;
  sizeArray(c, storage);
  return c;
}

void ParallelLoad::sizeArray(Channel& ch, PixelStorage storage) {
  growFor(*ch.out, *ch.fileName, [&](auto& v) { v.resizeForOverwrite(ch.values, storage); });
  ch.storage = storage;
  ch.elements = static_cast<char*>(elementsFrom(*ch.out, 0));
}

void ParallelLoad::notePeak(const Channel& ch, Piece& p, size_t done, const void* stored, size_t count) {
  const size_t at = p.first + done;
  if (at < ch.peakValues) joinPeak(p.peak, peakOfElements(ch.storage, stored, std::min(count, ch.peakValues - at)));
}

void ParallelLoad::cutIntoPieces(Channel& channel, size_t pieceValues) {
  size_t first = 0;
  do {
    const size_t count = std::min(pieceValues, channel.values - first);
    channel.pieces.push_back({first, count, count, FloatCensus{}, 0, ChannelPeak{}});
    first += count;
  } while (first < channel.values);
}

bool ParallelLoad::storePhysical(Channel& ch, const PhysicalValues& convert, const double* physical, int32_t* scratch,
                                 char* into, size_t done, size_t count, size_t first) {
  int32_t* loaded = ch.storage == PixelStorage::int32 ? reinterpret_cast<int32_t*>(into) + done : scratch;
  convert.convert(physical, count, loaded, first);
  if (ch.storage != PixelStorage::int32 &&
      !storeIfTheyFit(loaded, count, ch.storage, into + done * elementBytes(ch.storage))) {
    ch.wide.store(true, std::memory_order_relaxed);
    return false;
  }
  return true;
}

void ParallelLoad::addThroughCfitsio(int slot, const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                                     const ImageLayout& layout, const PhysicalValues& conversion, PixelArray& out) {
  out.clear();
  auto plane = std::make_shared<const CfitsioPlane>(fileName, chosen, layout);
  // Integer data whose whole range fits 16 bits are held so; any other
  // data are tried in 16 bits.
  std::optional<PixelStorage> known;
  if (layout.bitpix > 0) {
    const double low = layout.bitpix == 8 ? 0.0 : -std::ldexp(1.0, layout.bitpix - 1);
    const double high = layout.bitpix == 8 ? 255.0 : std::ldexp(1.0, layout.bitpix - 1) - 1.0;
    const double a = (low * layout.bscale + layout.bzero) * conversion.scale;
    const double b = (high * layout.bscale + layout.bzero) * conversion.scale;
    known = storageHolding(std::min(a, b), std::max(a, b));
  }
  Channel& channel = addChannel(slot, out, fileName, 0, plane->values(), known.value_or(PixelStorage::uint16),
                                !known.has_value());
  channel.plane = plane;
  const size_t index = channels_.size() - 1;
  if (plane->tiles() && plane->tiles()->decodesTiles()) {
    addDecodedHere(channel, index, conversion);
    return;
  }
  channel.read = [this, conversion, index](Channel& ch, Piece& p, unsigned char*, unsigned worker) {
    const CfitsioPlane& plane = *ch.plane;
    PhysicalValues convert = withCensus(conversion, &p.census);
    Impl::Worker& w = impl_->workers[worker];
    CfitsioFile& handle = impl_->handleOf(w.pixelHandles, index, plane);
    const size_t perRead = plane.valuesPerRead();
    impl_->scratch(w, perRead);
    auto* into = static_cast<char*>(elementsOf(ch, p));
    for (size_t done = 0; done < p.count;) {
      if (ch.mayWiden && ch.wide.load(std::memory_order_relaxed)) return;
      const size_t n = std::min(perRead, p.count - done);
      plane.read(handle, p.first + done, n, w.physical.get());
      if (!storePhysical(ch, convert, w.physical.get(), w.loaded.get(), into, done, n, p.first + done)) return;
      notePeak(ch, p, done, into + done * elementBytes(ch.storage), n);
      done += n;
    }
  };
  cutIntoPieces(channel, std::max<size_t>(1, cfitsioPieceValues / plane->valuesPerRead()) * plane->valuesPerRead());
}

void ParallelLoad::addDecodedHere(Channel& channel, size_t index, const PhysicalValues& conversion) {
  channel.decodedHere = true;
  const CompressedTilesCheck& tiles = *channel.plane->tiles();
  const size_t tileValues =
      static_cast<size_t>(channel.plane->width()) * static_cast<size_t>(std::max<long long>(1, tiles.tileRows()));
  channel.read = [this, conversion, index, tileValues](Channel& ch, Piece& p, unsigned char*, unsigned worker) {
    const CompressedTilesCheck& tiles = *ch.plane->tiles();
    PhysicalValues convert = withCensus(conversion, &p.census);
    Impl::Worker& w = impl_->workers[worker];
    CfitsioFile& handle = impl_->handleOf(w.pixelHandles, index, *ch.plane);
    impl_->scratch(w, tileValues);
    auto* into = static_cast<char*>(elementsOf(ch, p));
    uint64_t sum = 0;
    for (size_t done = 0; done < p.count;) {
      if (ch.mayWiden && ch.wide.load(std::memory_order_relaxed)) return;
      const auto tile = static_cast<long long>((p.first + done) / tileValues);
      int32_t* stored = w.loaded.get();
      const size_t n = std::min(tiles.decodeTile(handle, tile, stored), p.count - done);
      if (tiles.checksPixels()) {
        sum += tiles.storedSum(stored, n, static_cast<long long>(p.first + done));
        while (sum >> 32) sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
      }
      tiles.physical(stored, n, w.physical.get());
      if (!storePhysical(ch, convert, w.physical.get(), w.loaded.get(), into, done, n, p.first + done)) return;
      notePeak(ch, p, done, into + done * elementBytes(ch.storage), n);
      done += n;
    }
    p.pixelSum = static_cast<uint32_t>(sum);
  };
  cutIntoPieces(channel, std::max<size_t>(1, cfitsioPieceValues / tileValues) * tileValues);
}

namespace {

// Runs the tasks on every core, the pump ticking between the calling
// thread's own; the first failure in file order goes into `failure`. A
// task of a channel after one that failed is not started.
void runTasks(const std::vector<Task>& tasks, unsigned threads, MessagePump* pump, Failure& failure) {
  if (tasks.empty()) return;
  std::mutex lock;
  std::atomic<size_t> failedChannel{failure.channel};
  // This phase's first failure: the lowest task, which every task before
  // it has run to find.
  size_t failedTask = SIZE_MAX;
  Failure phase;
  try {
    forEachInParallel(
        tasks.size(), threads,
        [&](size_t k, unsigned worker) {
          if (tasks[k].channel > failedChannel.load(std::memory_order_relaxed)) return;
          try {
            tasks[k].work(worker);
          } catch (...) {
            std::lock_guard<std::mutex> hold(lock);
            if (k < failedTask) {
              failedTask = k;
              phase.channel = tasks[k].channel;
              phase.error = std::current_exception();
              failedChannel.store(std::min(failedChannel.load(), phase.channel), std::memory_order_relaxed);
            }
          }
        },
        [&](size_t k) {
          if (pump) pump->tick(static_cast<uint32_t>(std::min<size_t>(tasks[k].ticks, UINT32_MAX)));
        });
  } catch (...) {
    // Only the pump's window can raise here; it ends the load.
    failure.take(0, std::current_exception());
    return;
  }
  if (phase.error) failure.take(phase.channel, phase.error);
}

}  // namespace

void ParallelLoad::run(ChannelCensus* census) {
  const bool anyCfitsio = std::any_of(channels_.begin(), channels_.end(), [](const Channel& c) { return c.plane; });
  // cfitsio reads one file on several threads only where it was built for
  // it; elsewhere the load runs on one.
  const unsigned threads = anyCfitsio && !fits_is_reentrant() ? 1 : usableCores();
  impl_->workers.resize(threads);
  Failure failure;

  // The tiles of compressed images, then their pixels' checksums: cfitsio
  // decompresses only tiles that passed. The ranges are several a core.
  const size_t share = 2 * static_cast<size_t>(threads);
  std::vector<Task> checks;
  for (size_t c = 0; c < channels_.size(); ++c) {
    const Channel& ch = channels_[c];
    const CompressedTilesCheck* tiles = ch.plane ? ch.plane->tiles() : nullptr;
    if (!tiles) continue;
    auto handle = [this, c](unsigned worker) -> CfitsioFile& {
      return impl_->handleOf(impl_->workers[worker].checkHandles, c, *channels_[c].plane);
    };
    checks.push_back({c, 0, [tiles, handle](unsigned worker) { tiles->checkData(handle(worker)); }});
    if (ch.decodedHere) continue;  // its pieces check their tiles
    const long long step = std::max<long long>(1, (tiles->tiles() + static_cast<long long>(share) - 1) /
                                                      static_cast<long long>(share));
    for (long long first = 0; first < tiles->tiles(); first += step) {
      const long long end = std::min(tiles->tiles(), first + step);
      checks.push_back({c, 0, [tiles, handle, first, end](unsigned worker) {
                          tiles->checkTiles(handle(worker), first, end);
                        }});
    }
  }
  runTasks(checks, threads, pump_, failure);
  std::vector<std::vector<uint32_t>> sums(channels_.size());
  checks.clear();
  for (size_t c = 0; c < channels_.size() && c < failure.channel; ++c) {
    const Channel& ch = channels_[c];
    const CompressedTilesCheck* tiles = ch.plane ? ch.plane->tiles() : nullptr;
    if (!tiles || !tiles->checksPixels() || ch.decodedHere) continue;
    // Ranges of whole 4-pixel groups, so that their sums add up.
    const long long step = std::max<long long>(4, (tiles->pixels() / static_cast<long long>(share) + 3) / 4 * 4);
    sums[c].resize(static_cast<size_t>((tiles->pixels() + step - 1) / step));
    for (long long first = 0, k = 0; first < tiles->pixels(); first += step, ++k) {
      const long long count = std::min(step, tiles->pixels() - first);
      checks.push_back({c, static_cast<size_t>(count), [this, tiles, c, first, count, k, &sums](unsigned worker) {
                          CfitsioFile& h = impl_->handleOf(impl_->workers[worker].checkHandles, c, *channels_[c].plane);
                          sums[c][static_cast<size_t>(k)] = tiles->pixelSum(h, first, count);
                        }});
    }
  }
  runTasks(checks, threads, pump_, failure);
  for (size_t c = 0; c < channels_.size() && c < failure.channel; ++c) {
    if (sums[c].empty()) continue;
    try {
      channels_[c].plane->tiles()->checkPixelSum(sums[c]);
    } catch (...) {
      failure.take(c, std::current_exception());
    }
  }

  // The pixels; then, in 32 bits, the channels tried in 16 that did not fit
  // (and the one that failed, when tried so: its first failure is found
  // again in full).
  auto loadTasks = [&](const std::vector<size_t>& which) {
    std::vector<Task> tasks;
    for (size_t c : which) {
      Channel& ch = channels_[c];
      for (Piece& p : ch.pieces)
        tasks.push_back({c, p.count, [this, &ch, &p](unsigned worker) {
                           ch.read(ch, p, impl_->bufferOf(worker), worker);
                         }});
    }
    runTasks(tasks, threads, pump_, failure);
  };
  std::vector<size_t> all;
  for (size_t c = 0; c < channels_.size() && c < failure.channel; ++c) all.push_back(c);
  loadTasks(all);
  std::vector<size_t> widened;
  for (size_t c = 0; c < channels_.size() && c <= failure.channel; ++c) {
    Channel& ch = channels_[c];
    if (!ch.wide.load()) continue;
    ch.out->release();
    sizeArray(ch, PixelStorage::int32);
    ch.mayWiden = false;
    ch.wide.store(false);
    for (Piece& p : ch.pieces) p = {p.first, p.count, p.count, FloatCensus{}, 0, ChannelPeak{}};
    widened.push_back(c);
  }
  loadTasks(widened);
  // The pixel checksums of the images decoded here, from their pieces'.
  for (size_t c = 0; c < channels_.size() && c < failure.channel; ++c) {
    const Channel& ch = channels_[c];
    if (!ch.decodedHere || !ch.plane->tiles()->checksPixels()) continue;
    std::vector<uint32_t> parts;
    for (const Piece& p : ch.pieces) parts.push_back(p.pixelSum);
    try {
      ch.plane->tiles()->checkPixelSum(parts);
    } catch (...) {
      failure.take(c, std::current_exception());
    }
  }

  for (size_t k = 0; k < channels_.size(); ++k) {
    Channel& c = channels_[k];
    ChannelPeak peak;
    bool whole = true;
    for (const Piece& p : c.pieces) {
      if (census) (*census)[c.slot].add(p.census);
      if (p.read < p.count) c.values = std::min(c.values, p.first + p.read), whole = false;
      joinPeak(peak, p.peak);
    }
    // A file that ended early: the channel keeps its whole values read, in
    // its own storage.
    if (c.valueBytes != 0 && c.values < c.out->size()) c.out->resizeForOverwrite(c.values, c.out->storage());
    // The peak of a channel loaded whole, every value stored once, is that
    // of its pieces (of its first peakValues values).
    if (k < failure.channel && whole && c.values == c.out->size()) c.out->notePeak(peak);
  }
  channels_.clear();
  impl_->workers.clear();
  if (pump_) pump_->now();
  if (failure.error) std::rethrow_exception(failure.error);
}

}  // namespace vellumar::loading
