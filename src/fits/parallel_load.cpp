#include "fits/parallel_load.h"

#include <algorithm>

#include <fitsio.h>

#include "core/parallel_work.h"

namespace vellumar::loading {

void ParallelLoad::run(ChannelCensus* census) {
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

}  // namespace vellumar::loading
