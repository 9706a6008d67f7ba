// The stars' width the program measures on the detection image against the
// width SExtractor's first pass gives, on generated fields whose true FWHM
// is known: a table of true FWHM, first pass, the program's measure, their
// difference, and the time each took (the first pass is a whole
// source-extractor process; the program's measure the median of 5 calls,
// and its first call, which pays for fresh memory).
//
// Usage: bench_seeing_estimate BIN_DIR [SCRATCH]
//   BIN_DIR holds the shipped extract, default.sex, default.param,
//   default.conv, default.nnw and seeing.param (a build's bin/).
// Exit status: 0 every field measured by both within 5 % of each other,
// 1 one was not, 2 a field or a pass failed.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "sextractor/image_seeing.h"
#include "sextractor/seeing_estimate.h"
#include "synthetic_sky/synthetic_sky.h"

namespace fs = std::filesystem;
using namespace vellumar;

namespace {

struct Case {
  const char* name;
  synthetic::FieldOptions options;
};

std::vector<Case> cases() {
  std::vector<Case> list;
  for (double fwhm : {1.8, 2.2, 2.6, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 9.0, 12.0}) {
    synthetic::FieldOptions o;
    o.fwhm = fwhm;
    list.push_back({"fwhm", o});
  }
  synthetic::FieldOptions clipped;
  clipped.referenceRedFlux = 100000;
  clipped.seed = 5;
  list.push_back({"clipped", clipped});
  synthetic::FieldOptions noisy;
  noisy.noise = 10;
  noisy.referenceRedFlux = 3000;
  noisy.seed = 5;
  list.push_back({"faint noisy", noisy});
  synthetic::FieldOptions gradient;
  gradient.skyGradient = 2000;
  gradient.fwhm = 4;
  list.push_back({"sky gradient", gradient});
  synthetic::FieldOptions big = synthetic::benchmarkField();
  list.push_back({"6000x4000", big});
  return list;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIN_DIR [SCRATCH]\n", argv[0]);
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const fs::path scratch = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "vellumar-seeing-bench";
  fs::create_directories(scratch);
  for (const char* name : {"extract", "default.sex", "default.param", "default.conv", "default.nnw", "seeing.param"})
    fs::copy_file(bin / name, scratch / name, fs::copy_options::overwrite_existing);
  std::printf("%-13s %6s %10s %10s %7s %9s %9s %9s\n", "field", "true", "first pass", "program", "diff", "pass s",
              "program s", "1st call");
  bool allClose = true;
  for (const Case& c : cases()) {
    const fs::path folder = scratch / "fields";
    fs::create_directories(folder);
    synthetic::SyntheticField field = synthetic::generateField(c.options, folder);
    const std::string catalogue = (scratch / "seeing.txt").string();
    const std::string command = "cd '" + scratch.string() + "' && ./extract '" + field.wcs.string() +
                                "' -CATALOG_NAME seeing.txt -CATALOG_TYPE ASCII_HEAD -PARAMETERS_NAME "
                                "seeing.param -SATUR_LEVEL 65535 >/dev/null 2>&1";
    const auto passStart = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the first pass failed on %s\n", field.wcs.c_str());
      return 2;
    }
    const double passTime = seconds(std::chrono::steady_clock::now() - passStart);
    std::vector<std::string> lines;
    std::ifstream in(catalogue);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::optional<double> pass = seeingFromCatalogue(lines);
    std::vector<double> times;
    std::optional<double> mine;
    double firstCall = 0;
    for (int round = 0; round < 5; ++round) {
      const auto start = std::chrono::steady_clock::now();
      mine = seeingFromImage(field.wcs, 65535.0);
      times.push_back(seconds(std::chrono::steady_clock::now() - start));
      if (round == 0) firstCall = times.back();
    }
    std::sort(times.begin(), times.end());
    const double diff = pass && mine ? *mine / *pass - 1.0 : NAN;
    if (!(std::abs(diff) <= 0.05)) allClose = false;
    std::printf("%-13s %6.2f %10.3f %10.3f %+6.1f%% %9.3f %9.4f %9.4f\n", c.name, c.options.fwhm,
                pass ? *pass : NAN, mine ? *mine : NAN, 100.0 * diff, passTime, times[2], firstCall);
    std::fflush(stdout);
    fs::remove_all(folder);
  }
  return allClose ? 0 : 1;
}
