#include "solve_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <fitsio.h>
#include <unistd.h>
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "fits/float_planes.h"
#include "support/fits_writer.h"
#include "support/process_run.h"

namespace vellumar::testing {

SolvingField makeSolvingField(synthetic::FieldOptions options, const std::filesystem::path& folder) {
  options.withoutSolution = true;
  options.starTable = true;
  SolvingField solving;
  solving.options = options;
  solving.field = synthetic::generateField(options, folder / "field");
  solving.indexFolder = folder / "index";
  buildIndex(solving.field.starTable, solving.indexFolder, options.width, options.height, options.pixelScale);
  return solving;
}

void buildIndex(const std::filesystem::path& starTable, const std::filesystem::path& indexFolder, int width,
                int height, double scale) {
  std::filesystem::create_directories(indexFolder);
  const double shorter = std::min(width, height) * scale / 60.0;  // arc minutes
  const double low = 0.1 * shorter, high = 0.75 * shorter;
  int built = 0;
  for (int preset = 0; preset <= 19; ++preset) {
    const double quadLow = 2.0 * std::pow(2.0, preset / 2.0), quadHigh = 2.8 * std::pow(2.0, preset / 2.0);
    if (quadHigh < low || quadLow > high) continue;
    const std::string out = (indexFolder / ("index-" + std::to_string(preset) + ".fits")).string();
    RunResult run = runProgram({"/usr/bin/build-astrometry-index", "-i", starTable.string(), "-o", out, "-P",
                                std::to_string(preset), "-S", "MAG", "-E", "-I",
                                std::to_string(9000 + preset), "-t", indexFolder.string()});
    if (run.status != 0) throw std::runtime_error("build-astrometry-index failed: " + run.output);
    ++built;
  }
  if (built == 0) throw std::runtime_error("no index preset suits the field");
}

synthetic::FieldOptions inventedTycho2Field() {
  synthetic::FieldOptions options;
  options.width = 1200;
  options.height = 900;
  options.pixelScale = 15.0;
  options.withoutSolution = true;
  options.starTable = true;
  return options;
}

void writeStarlessSky(const std::filesystem::path& file, int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(1000.0, 5.0);
  FitsImage sky;
  sky.bitpix = -32;
  sky.width = width;
  sky.height = height;
  sky.stored.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (double& v : sky.stored) v = noise(random);
  writeFits(file, sky);
}

Placement solutionPlacement(const std::filesystem::path& solution,
                            const std::vector<synthetic::SyntheticStar>& stars, bool rgbFrame) {
  fitsfile* file = nullptr;
  int status = 0;
  if (fits_open_diskfile(&file, solution.c_str(), READONLY, &status))
    throw std::runtime_error("cfitsio cannot open " + solution.string());
  char* header = nullptr;
  int cards = 0;
  fits_hdr2str(file, 1, nullptr, 0, &header, &cards, &status);
  fits_close_file(file, &status);
  int rejected = 0, count = 0;
  wcsprm* wcs = nullptr;
  if (wcspih(header, cards, WCSHDR_all, 0, &rejected, &count, &wcs) != 0 || count < 1) {
    std::free(header);
    throw std::runtime_error("wcslib read no solution from " + solution.string());
  }
  std::free(header);
  wcsset(wcs);
  Placement placement;
  double sum = 0;
  for (const synthetic::SyntheticStar& star : stars) {
    if (!star.onImage) continue;
    double world[2] = {star.ra, star.dec}, phi, theta, imgcrd[2], pixel[2];
    int stat[1];
    if (wcss2p(wcs, 1, 2, world, &phi, &theta, imgcrd, pixel, stat) != 0) continue;
    const double x = rgbFrame ? star.rgbX + 1.0 : star.wcsX, y = rgbFrame ? star.rgbY + 1.0 : star.wcsY;
    const double d = std::hypot(pixel[0] - x, pixel[1] - y);
    sum += d * d;
    placement.worst = std::max(placement.worst, d);
    ++placement.stars;
  }
  wcsvfree(&count, &wcs);
  placement.rms = placement.stars > 0 ? std::sqrt(sum / placement.stars) : INFINITY;
  return placement;
}

std::vector<std::string> readImageCards(const std::filesystem::path& file) {
  fitsfile* fits = nullptr;
  int status = 0;
  if (fits_open_diskfile(&fits, file.c_str(), READONLY, &status))
    throw std::runtime_error("cfitsio cannot open " + file.string());
  char* header = nullptr;
  int count = 0;
  fits_hdr2str(fits, 0, nullptr, 0, &header, &count, &status);
  fits_close_file(fits, &status);
  std::vector<std::string> cards;
  for (int i = 0; i < count; ++i) cards.emplace_back(header + 80 * i, 80);
  std::free(header);
  return cards;
}

namespace {

// The whole of a /proc file, or what was read of it before the process went
// away. A process reaped between the open and a read makes the read fail with
// ESRCH (std::ifstream's buffer throws on it): here that is just the end.
std::string procFileText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  ::close(fd);
  return text;
}

}  // namespace

synthetic::FieldOptions solvingFieldOptions(int width, int height, double scale, double rotation,
                                            bool eastRight, double sip) {
  synthetic::FieldOptions options = width > 4000 ? synthetic::benchmarkField() : synthetic::FieldOptions{};
  options.width = width;
  options.height = height;
  options.pixelScale = scale;
  options.rotation = rotation;
  options.eastLeft = !eastRight;
  options.sipCornerShift = sip;
  options.plateSolution = synthetic::PlateSolution::CdMatrix;
  return options;
}

PixelArray loadedChannel(const std::filesystem::path& file) {
  const FloatPlane plane = readFloatPlane(file);
  std::vector<int32_t> values(plane.values.size());
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(std::lround(plane.values[i]));
  PixelArray array;
  array = values;
  return array;
}

std::set<pid_t> groupsNaming(const std::string& text) {
  std::set<pid_t> groups;
  DIR* proc = ::opendir("/proc");
  while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (procFileText("/proc/" + pid + "/cmdline").find(text) == std::string::npos) continue;
    pid_t group = ::getpgid(std::stoi(pid));
    if (group > 0) groups.insert(group);
  }
  if (proc) ::closedir(proc);
  return groups;
}

std::string machinePath() {
  const char* path = std::getenv("PATH");
  return path ? path : "";
}

}  // namespace vellumar::testing
