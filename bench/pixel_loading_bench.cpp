// Loading a 6000 x 4000 RGB set in unsigned 16-bit and in 32-bit float,
// beside a plain read of the same files in the same rounds. Each load starts
// from released arrays, as every run of the program does, so it pays for
// its fresh memory; the plain read (bench/plain_read.h) does not. Prints the
// medians of the rounds, MB/s of file bytes, and the load's time over the
// read's.
//
// Bound checked: each load takes at most three times the plain read.
// Usage: bench_pixel_loading [rounds] [width height]
// Exit status: 0 the bound met, 1 a load missed it or failed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "fits/pixel_loading.h"
#include "plain_read.h"

namespace {

using namespace vellumar;
namespace fs = std::filesystem;

std::string card(const std::string& text) {
  std::string c = text;
  c.resize(80, ' ');
  return c;
}

std::string number(const char* keyword, long long value) {
  char text[81];
  std::snprintf(text, sizeof text, "%-8s= %20lld", keyword, value);
  return card(text);
}

// A plain FITS image: the mandatory cards, BZERO for 16-bit, then the data
// big-endian and padded to whole records.
void writeImage(const fs::path& path, int bitpix, int width, int height, uint32_t seed) {
  std::string header = card("SIMPLE  =                    T") + number("BITPIX", bitpix) +
                       number("NAXIS", 2) + number("NAXIS1", width) + number("NAXIS2", height);
  if (bitpix == 16) header += number("BZERO", 32768);
  header += card("END");
  header.resize((header.size() + 2879) / 2880 * 2880, ' ');

  size_t count = static_cast<size_t>(width) * height;
  size_t bytesPerValue = bitpix == 16 ? 2 : 4;
  std::vector<unsigned char> data((count * bytesPerValue + 2879) / 2880 * 2880, 0);
  std::mt19937 random(seed);
  for (size_t i = 0; i < count; ++i) {
    uint32_t r = random();
    unsigned char* p = data.data() + i * bytesPerValue;
    if (bitpix == 16) {
      p[0] = static_cast<unsigned char>(r >> 8);
      p[1] = static_cast<unsigned char>(r);
    } else {
      float value = static_cast<float>(r % 6000000) / 100.0f;  // sky-like 0..60000
      uint32_t bits;
      std::memcpy(&bits, &value, 4);
      for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(bits >> (24 - 8 * b));
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

constexpr double timeBound = 3.0;  // load / plain read

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int width = argc > 3 ? std::atoi(argv[2]) : 6000;
  int height = argc > 3 ? std::atoi(argv[3]) : 4000;

  fs::path folder = fs::temp_directory_path() / ("vellumar-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);

  struct Format {
    const char* name;
    int bitpix;
    bool (*load)(CalibrationState&, Ui&);
  };
  const Format formats[] = {
      {"unsigned 16-bit", 16,
       [](CalibrationState& s, Ui& ui) { return loadAllImageData(s.reuse, s.pixels, s.images, ui); }},
      {"32-bit float", -32, [](CalibrationState& s, Ui& ui) {
         return loadAllImageDataFloat32(s.reuse, s.pixels, s.folders, s.images, ui);
       }}};

  bool allFast = true;
  for (const Format& format : formats) {
    CalibrationState state;
    state.folders.programFolder = folder;
    HeadlessUi ui;
    double totalBytes = 0;
    for (int c = redIndex; c <= blueIndex; ++c) {
      fs::path path = folder / (std::string(format.bitpix == 16 ? "u16_" : "f32_") + "rgb"[c - 1] + ".fit");
      writeImage(path, format.bitpix, width, height, static_cast<uint32_t>(c));
      state.images.imageInfo[c].fileName = path.string();
      state.images.imageInfo[c].bzero = format.bitpix == 16 ? 32768 : 0;
      totalBytes += static_cast<double>(fs::file_size(path));
    }

    std::vector<fs::path> files;
    for (int c = redIndex; c <= blueIndex; ++c) files.push_back(state.images.imageInfo[c].fileName);
    bench::plainRead(files);  // the page cache filled
    std::vector<double> reads, loads;
    for (int round = 0; round < rounds; ++round) {
      reads.push_back(seconds([&] { bench::plainRead(files); }));
      for (int c = redIndex; c <= blueIndex; ++c) releaseImageData(state.pixels, c);
      state.reuse.pixelFileSet.clear();  // float pixels would otherwise be kept from the last round
      bool ok = true;
      loads.push_back(seconds([&] { ok = format.load(state, ui); }));
      if (!ok) {
        std::fprintf(stderr, "%s: the load failed: %s\n", format.name,
                     ui.messages().empty() ? "" : ui.messages().back().c_str());
        return 1;
      }
    }
    double mb = totalBytes / 1e6;
    double read = median(reads), load = median(loads);
    bool fast = load <= timeBound * read;
    std::printf("%-16s %dx%d RGB, %.0f MB: plain read %.4f s (%6.0f MB/s), load %.4f s (%6.0f MB/s), "
                "load / read %.2f, bound %.1f: %s\n",
                format.name, width, height, mb, read, mb / read, load, mb / load, load / read, timeBound,
                fast ? "PASS" : "FAIL");
    allFast = allFast && fast;
  }
  fs::remove_all(folder);
  return allFast ? 0 : 1;
}
