// vellumar-corrupted-tiles: tile-compressed forms of images and damaged
// copies of them, for checking what the program makes of damaged .fz files.
//
//   vellumar-corrupted-tiles --out DIR [--count N] [--seed S] IMAGE.fit...
//
// Writes DIR/bases/<image>_<form>_<sums|nosums>.fits.fz (every form of
// corrupted_tiles.h, with and without checksums), then N damaged copies
// DIR/damaged/NNNNN_<kind>_<base>.fits.fz, copy i damaging base i modulo
// the number of bases, and DIR/manifest.tsv: file, base, form, checksums,
// kind and detail, one line a copy. Exit status 0 when written, 1 when a
// file could not be, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fitsio.h>

#include "corrupted_tiles/corrupted_tiles.h"

namespace fs = std::filesystem;
using namespace vellumar::corrupted;

namespace {

int bitpixOf(const fs::path& image) {
  fitsfile* file = nullptr;
  int status = 0, bitpix = 0;
  fits_open_diskfile(&file, image.c_str(), READONLY, &status);
  fits_get_img_type(file, &bitpix, &status);
  int ignored = 0;
  if (file) fits_close_file(file, &ignored);
  if (status) throw std::runtime_error("Cannot read " + image.string());
  return bitpix;
}

struct Base {
  fs::path path;
  std::string form;
  bool checksums;
};

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  long count = 3000;
  unsigned long long seed = 1;
  std::vector<fs::path> images;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--out" || a == "--count" || a == "--seed") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--out") out = v;
      else if (a == "--count") count = std::atol(v.c_str());
      else seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (!a.empty() && a[0] != '-') {
      images.emplace_back(a);
    } else {
      std::fprintf(stderr, "usage: vellumar-corrupted-tiles --out DIR [--count N] [--seed S] IMAGE.fit...\n");
      return 2;
    }
  }
  if (out.empty() || images.empty() || count < 0) {
    std::fprintf(stderr, "usage: vellumar-corrupted-tiles --out DIR [--count N] [--seed S] IMAGE.fit...\n");
    return 2;
  }
  try {
    fs::create_directories(out / "bases");
    fs::create_directories(out / "damaged");
    std::vector<Base> bases;
    for (const fs::path& image : images)
      for (const BaseForm& form : formsFor(bitpixOf(image)))
        for (bool sums : {true, false}) {
          const std::string name =
              image.stem().string() + "_" + form.name + (sums ? "_sums" : "_nosums") + ".fits.fz";
          compressImage(image, out / "bases" / name, form, sums ? Checksums::both : Checksums::none);
          bases.push_back({out / "bases" / name, form.name, sums});
        }
    std::ofstream manifest(out / "manifest.tsv");
    manifest << "file\tbase\tform\tchecksums\tkind\tdetail\n";
    for (long i = 0; i < count; ++i) {
      const Base& base = bases[static_cast<size_t>(i) % bases.size()];
      Damage damage;
      const std::string bytes = damagedCopy(base.path, seed, static_cast<uint64_t>(i), damage);
      char number[32];
      std::snprintf(number, sizeof number, "%05ld", i);
      const std::string name = std::string(number) + "_" + damage.kind + "_" + base.path.filename().string();
      std::ofstream(out / "damaged" / name, std::ios::binary) << bytes;
      manifest << name << '\t' << base.path.filename().string() << '\t' << base.form << '\t'
               << (base.checksums ? "yes" : "no") << '\t' << damage.kind << '\t' << damage.detail << '\n';
    }
    std::printf("bases %zu\ndamaged %ld\n", bases.size(), count);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
