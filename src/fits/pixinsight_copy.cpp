// copyTimes40k: the scaled copies of PixInsight 32-bit float data, made on
// worker threads, one channel each.
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/file_replace.h"
#include "core/message_pump.h"
#include "core/parallel_work.h"
#include "fits/header_cards.h"
#include "fits/image_layout.h"
#include "fits/load_set.h"
#include "fits/mono_copy.h"
#include "fits/pixel_chunks.h"
#include "fits/pixel_loading.h"
#include "fits/raw_file.h"

namespace vellumar {

using namespace loading;

namespace {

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
  ui.showMessage(std::string(channelName(channel)) +
                 " data are not within the floating-point range of 0.0 to 1.00.");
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

}  // namespace

bool copyTimes40k(const WorkFolders& folders, const ChosenImages& images, Ui& ui) {
  try {
    LoadSet set = chosenFiles(images, formatFloat32);
    std::array<CopyJob, 4> jobs;
    for (int c = redIndex; c <= blueIndex; ++c) {
      CopyJob& job = jobs[c];
      job.source = set.files[c];
      job.chosen = set.chosen[c];
      job.copy = programFile(folders, images.tempFileNames[c]);
      job.asStored = set.asStored[c];
      job.layout = set.layouts[c];
      if (!job.asStored) job.cards = *images.fitsHeaders[c];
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

}  // namespace vellumar
