// Loading a 6000 x 4000 RGB set in unsigned 16-bit and in 32-bit float,
// beside a plain read of the same files into memory in the same run. Prints
// MB/s (file bytes per second) of each, the best of a few rounds, and the
// loaders' share of the plain read's speed.
//
// Usage: bench_pixel_loading [rounds] [width height]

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

// The whole file into memory with plain reads of 1 MiB.
void plainRead(const fs::path& path, std::vector<unsigned char>& memory) {
  memory.resize(fs::file_size(path));
  int fd = ::open(path.c_str(), O_RDONLY);
  size_t done = 0;
  while (done < memory.size()) {
    ssize_t got = ::read(fd, memory.data() + done, std::min<size_t>(1 << 20, memory.size() - done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
}

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  int width = argc > 3 ? std::atoi(argv[2]) : 6000;
  int height = argc > 3 ? std::atoi(argv[3]) : 4000;

  fs::path folder = fs::temp_directory_path() / ("vellumar-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);

  struct Format {
    const char* name;
    int bitpix;
    bool (*load)(CalibrationState&, Ui&);
  };
  const Format formats[] = {{"unsigned 16-bit", 16, loadAllImageData},
                            {"32-bit float", -32, loadAllImageDataFloat32}};

  bool allFast = true;
  for (const Format& format : formats) {
    CalibrationState state;
    state.programFolder = folder;
    HeadlessUi ui;
    double totalBytes = 0;
    for (int c = redIndex; c <= blueIndex; ++c) {
      fs::path path = folder / (std::string(format.bitpix == 16 ? "u16_" : "f32_") + "rgb"[c - 1] + ".fit");
      writeImage(path, format.bitpix, width, height, static_cast<uint32_t>(c));
      state.imageInfo[c].fileName = path.string();
      state.imageInfo[c].bzero = format.bitpix == 16 ? 32768 : 0;
      totalBytes += static_cast<double>(fs::file_size(path));
    }

    std::vector<unsigned char> memory;
    double bestPlain = 1e30, bestLoad = 1e30;
    for (int round = 0; round < rounds; ++round) {
      bestPlain = std::min(bestPlain, seconds([&] {
                             for (int c = redIndex; c <= blueIndex; ++c)
                               plainRead(state.imageInfo[c].fileName, memory);
                           }));
      bool ok = true;
      state.pixelFileSet.clear();  // float pixels would otherwise be kept from the last round
      bestLoad = std::min(bestLoad, seconds([&] { ok = format.load(state, ui); }));
      if (!ok) {
        std::fprintf(stderr, "%s: the load failed: %s\n", format.name,
                     ui.messages().empty() ? "" : ui.messages().back().c_str());
        return 1;
      }
    }
    double mb = totalBytes / 1e6;
    double plainRate = mb / bestPlain, loadRate = mb / bestLoad;
    std::printf("%-16s %dx%d RGB, %.0f MB: plain read %8.0f MB/s, loader %8.0f MB/s (%.0f%%)\n", format.name,
                width, height, mb, plainRate, loadRate, 100.0 * loadRate / plainRate);
    if (loadRate < 0.5 * plainRate) allFast = false;
  }
  fs::remove_all(folder);
  std::printf(allFast ? "The loaders reach at least half the plain read's speed.\n"
                      : "A loader is slower than half the plain read's speed.\n");
  return allFast ? 0 : 1;
}
