// A Classic calibration of a generated 6000 x 4000 unsigned 16-bit field
// with 5000 catalogue stars, grid 10 and the Auto aperture: the time and the
// peak memory of each step of the run (reset, catalogue parse, load,
// background, location, photometry, release, statistics), the whole run
// through "Calibrate Image", and, in the same process and rounds, the time
// of just loading the three channels and of a plain read of their files.
//
// The catalogue download is left out: the answer lies in the program's
// folder as "vizier.tsv" with the download key of the chosen files and
// mirror, so the run takes it as the kept answer of an unchanged request, as
// a second run of the program does.
//
// Bounds checked: the whole run takes at most four times the plain read of
// the three channel files (medians of the rounds; the plain read pays for no
// fresh memory, so the load's page faults count against the run), and its
// peak memory (VmHWM, reset through /proc/self/clear_refs before the run;
// without that, getrusage's maximum since the start, which the run is the
// first to reach) stays within 1.1 times the three channels' 32-bit pixel
// arrays. The field is generated in a child process, so that its rendering
// buffers never count against the run.
//
// Usage: bench_classic_run [rounds] [width height stars]
// Exit status: 0 both bounds met, 1 a bound missed, 2 the field or a run
// failed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "catalogue/server_menu.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "fits/pixel_loading.h"
#include "photometry/star_location.h"
#include "run/calibration_run.h"
#include "run/calibration_steps.h"
#include "run/startup.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"
#include "plain_read.h"
#include "synthetic_sky/synthetic_sky.h"

namespace {

using namespace vellumar;
namespace fs = std::filesystem;

constexpr double timeBound = 4.0;    // whole run / plain read of the channel files
constexpr double memoryBound = 1.1;  // peak / three channels' int32 arrays
// The run's factors must lie this close (relative) to the field's own.
constexpr double factorTolerance = 0.03;

// --- the field -------------------------------------------------------------

// What the parent needs to know of the generated field.
struct FieldFacts {
  std::string red, green, blue, wcs, answer;
  double expectedGreen = 0, expectedBlue = 0;
  int catalogueStars = 0;
  int usableStars = 0;  // on the image, inside the dead-zone border and the windows
};

synthetic::FieldOptions fieldOptions(int width, int height, int stars) {
  synthetic::FieldOptions options;
  options.width = width;
  options.height = height;
  options.format = synthetic::PixelFormat::Unsigned16;
  options.baseName = "bench";
  // A few stars of every kind the run must refuse; the rest solar stars
  // inside the usable area, so that about `stars` stars reach the location.
  synthetic::StarCounts c;
  c.border = stars / 250;
  c.offImage = stars / 500;
  c.offColour = stars / 330;
  c.offMagnitude = stars / 1000;
  c.crowded = stars / 100;
  c.solar = std::max(1, stars - c.border - c.offImage - c.offColour - c.offMagnitude - c.crowded);
  c.crowded = std::min(c.crowded, c.solar);
  options.counts = c;
  return options;
}

std::string serialise(const FieldFacts& f) {
  std::ostringstream out;
  out.precision(17);
  out << f.red << '\n' << f.green << '\n' << f.blue << '\n' << f.wcs << '\n' << f.answer << '\n'
      << f.expectedGreen << '\n' << f.expectedBlue << '\n' << f.catalogueStars << '\n' << f.usableStars << '\n';
  return out.str();
}

bool deserialise(const std::string& text, FieldFacts& f) {
  std::istringstream in(text);
  std::string g, b, cs, us;
  if (!std::getline(in, f.red) || !std::getline(in, f.green) || !std::getline(in, f.blue) ||
      !std::getline(in, f.wcs) || !std::getline(in, f.answer) || !std::getline(in, g) || !std::getline(in, b) ||
      !std::getline(in, cs) || !std::getline(in, us))
    return false;
  f.expectedGreen = std::stod(g);
  f.expectedBlue = std::stod(b);
  f.catalogueStars = std::stoi(cs);
  f.usableStars = std::stoi(us);
  return true;
}

// Generates the field in a child process and reads its facts from a pipe.
// False with the child's reason in `error`.
bool generateInChild(const synthetic::FieldOptions& options, const fs::path& folder, FieldFacts& facts,
                     std::string& error) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    std::string text;
    int status = 0;
    try {
      synthetic::SyntheticField field = synthetic::generateField(options, folder);
      FieldFacts f;
      f.red = field.red.string();
      f.green = field.green.string();
      f.blue = field.blue.string();
      f.wcs = field.wcs.string();
      f.answer = field.answer.string();
      f.expectedGreen = field.expectedGreenFactor;
      f.expectedBlue = field.expectedBlueFactor;
      f.catalogueStars = static_cast<int>(field.stars.size());
      for (const synthetic::SyntheticStar& s : field.stars)
        if (s.kind == synthetic::StarKind::Solar || s.kind == synthetic::StarKind::Crowded) ++f.usableStars;
      text = serialise(f);
    } catch (const std::exception& e) {
      text = e.what();
      status = 1;
    }
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fds[1]);
    ::_exit(status);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = text.empty() ? "the generator ended abnormally" : text;
    return false;
  }
  if (!deserialise(text, facts)) {
    error = "the generator's facts could not be read";
    return false;
  }
  return true;
}

// --- memory ----------------------------------------------------------------

// Peak resident memory: VmHWM, reset to the current resident size through
// /proc/self/clear_refs where the system allows it; otherwise getrusage's
// maximum since the process started.
class PeakMemory {
 public:
  PeakMemory() { resettable_ = reset(); }
  bool resettable() const { return resettable_; }

  // Starts a new measuring window; false when the peak cannot be reset.
  bool reset() {
    std::ofstream clear("/proc/self/clear_refs");
    if (!clear) return false;
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
  }

  // Bytes: the highest resident size since the last reset (or since the start).
  double peakBytes() const {
    double hwm = statusKilobytes("VmHWM:");
    if (hwm > 0) return hwm * 1024.0;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
  }

  double residentBytes() const { return statusKilobytes("VmRSS:") * 1024.0; }

 private:
  static double statusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t length = std::strlen(key);
    while (std::getline(status, line))
      if (line.compare(0, length, key) == 0) return std::atof(line.c_str() + length);
    return 0;
  }

  bool resettable_ = false;
};

double megabytes(double bytes) { return bytes / 1e6; }

// --- the steps -------------------------------------------------------------

// One step of the Classic run, the run's own step function, in the run's order.
struct Step {
  const char* name;
  std::function<bool(CalibrationState&, HeadlessUi&)> run;
};

std::vector<Step> classicSteps() {
  return {
      {"reset (formats, results, table)",
       [](CalibrationState& s, HeadlessUi& ui) {
         if (!checkBitsPerPixel(s.images, ui)) return false;
         clearLastResults(s.run, s.measurements, s.results, s.scratch, ui);
         return true;
       }},
      {"catalogue answer (kept, no download)",
       [](CalibrationState& s, HeadlessUi& ui) {
         return downloadVizier(s.run, s.reuse, s.catalogue, s.folders, s.settings, s.addresses, s.plate, ui);
       }},
      {"catalogue parse",
       [](CalibrationState& s, HeadlessUi& ui) {
         return readCatalogueStars(s.pixels, s.catalogue, s.results, s.scratch, s.folders, s.reuse, s.images,
                                   ui, PhotometryCatalogue::nomad);
       }},
      {"load",
       [](CalibrationState& s, HeadlessUi& ui) {
         return loadChannelPixels(s.reuse, s.pixels, s.folders, s.measuring, s.images, ui);
       }},
      {"background",
       [](CalibrationState& s, HeadlessUi& ui) {
         return measureBackground(s.run, s.measurements, s.settings, s.images, s.pixels, s.plate, ui);
       }},
      {"location",
       [](CalibrationState& s, HeadlessUi& ui) {
         return getCCDsoftXYstarLocations(s.run, s.catalogue, s.settings, s.images, s.pixels, s.plate, ui);
       }},
      {"photometry",
       [](CalibrationState& s, HeadlessUi& ui) {
         return fillStarTable(s.run, s.measurements, s.results, s.settings, s.images, s.pixels, s.catalogue,
                              ui);
       }},
      {"release pixels",
       [](CalibrationState& s, HeadlessUi& ui) {
         releaseUnkeptImageData(s.pixels, s.reuse, ui);
         return true;
       }},
      {"statistics",
       [](CalibrationState& s, HeadlessUi& ui) {
         return showCalibration(s.results, s.settings, s.catalogue, s.measurements, ui);
       }},
  };
}

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

std::string lastMessage(const HeadlessUi& ui) {
  std::vector<std::string> messages = ui.messages();
  return messages.empty() ? std::string("(no message)") : messages.back();
}

void releaseAllPixels(CalibrationState& state) {
  for (int c = redIndex; c <= blueIndex; ++c) releaseImageData(state.pixels, c);
  state.reuse.pixelFileSet.clear();
}

// The main window as a user sets it up: Classic, grid 10, Auto aperture, the
// first mirror, the four files chosen. False with the reason in `error`.
bool setUpWindow(CalibrationState& state, HeadlessUi& ui, const fs::path& programFolder, const FieldFacts& field,
                 std::string& error) {
  state.folders.programFolder = programFolder;
  state.folders.shippedFolder = programFolder;
  StartupOptions startup;
  startup.fetchNotices = false;
  if (!startUp(state, ui, startup)) {
    error = "start-up failed: " + lastMessage(ui);
    return false;
  }
  chooseClassicMethod(state.settings, ui);
  chooseLocalBackground(state.settings, ui);
  chooseGridSize(state.settings, ui, *gridSizeItem(10));
  chooseApertureSize(state.settings, ui, *apertureSizeItem(0));
  selectServer(state.settings, state.catalogue, ui, mirrorTable[0].item);

  ui.clearEvents();
  ui.queueFiles({field.red});
  askAndChooseRedImages(state.images, state.plate, state.solving, state.settings, ui);
  ui.queueFiles({field.green});
  askAndChooseGreenImage(state.images, ui);
  ui.queueFiles({field.blue});
  askAndChooseBlueImage(state.images, ui);
  ui.queueFiles({field.wcs});
  askAndChooseWcsFile(state.images, state.plate, state.solving, ui);
  if (!ui.messages().empty() || !ui.enabled(Control::Button3)) {
    error = "choosing the files failed: " + lastMessage(ui);
    return false;
  }

  // The answer of an unchanged request, already on disk.
  fs::path kept = programFile(state.folders, "vizier.tsv");
  std::error_code ec;
  fs::copy_file(field.answer, kept, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy the catalogue answer: " + ec.message();
    return false;
  }
  state.catalogue.dataFileName = kept.string();
  state.reuse.lastDownloadKey = downloadKey(state.catalogue, ui);
  state.reuse.answerFile = fileIdentity(kept);
  return true;
}

struct Figures {
  std::vector<std::vector<double>> stepSeconds;  // [step][round]
  std::vector<std::vector<double>> stepPeak;     // [step][round], bytes
  std::vector<double> runSeconds, runPeak, runStartResident, loadSeconds, loadPeak;
  std::vector<double> reloadSeconds;  // loads into arrays that are already in memory
  std::vector<double> readSeconds;    // plain reads of the three channel files
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int width = argc > 4 ? std::atoi(argv[2]) : 6000;
  int height = argc > 4 ? std::atoi(argv[3]) : 4000;
  int stars = argc > 4 ? std::atoi(argv[4]) : 5000;
  if (width <= 0 || height <= 0 || stars <= 0) {
    std::fprintf(stderr, "usage: bench_classic_run [rounds] [width height stars]\n");
    return 2;
  }

  fs::path folder = fs::temp_directory_path() / ("vellumar-classic-bench-" + std::to_string(::getpid()));
  fs::path images = folder / "images";
  fs::path program = folder / "program";
  fs::create_directories(images);
  fs::create_directories(program);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{folder};

  PeakMemory memory;
  FieldFacts field;
  std::string error;
  double generation = 0;
  bool generated = false;
  generation = seconds([&] { generated = generateInChild(fieldOptions(width, height, stars), images, field, error); });
  if (!generated) {
    std::fprintf(stderr, "The field could not be generated: %s\n", error.c_str());
    return 2;
  }

  CalibrationState state;
  HeadlessUi ui;
  if (!setUpWindow(state, ui, program, field, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const std::string keptKey = state.reuse.lastDownloadKey;

  std::vector<Step> steps = classicSteps();
  Figures fig;
  fig.stepSeconds.assign(steps.size(), {});
  fig.stepPeak.assign(steps.size(), {});
  int starsUsed = 0;
  float greenFactor = 0, blueFactor = 0;
  size_t tableRows = 0;

  for (int round = 0; round < rounds; ++round) {
    // The whole run first, so that even without a resettable peak its
    // maximum is the process's maximum so far.
    releaseAllPixels(state);
    ui.clearEvents();
    memory.reset();
    fig.runStartResident.push_back(memory.residentBytes());
    bool ran = false;
    fig.runSeconds.push_back(seconds([&] { ran = calibrateImage(state, ui); }));
    fig.runPeak.push_back(memory.peakBytes());
    if (!ran || !ui.messages().empty() || state.reuse.lastDownloadKey != keptKey) {
      std::fprintf(stderr, "The whole run failed in round %d: %s\n", round + 1, lastMessage(ui).c_str());
      return 2;
    }
    starsUsed = state.results.starsUsedCount;
    greenFactor = state.results.colorFactors[greenIndex];
    blueFactor = state.results.colorFactors[blueIndex];
    tableRows = static_cast<size_t>(ui.rowCount(Control::StringGrid1));

    // The same steps one by one, in the run's order.
    releaseAllPixels(state);
    ui.clearEvents();
    for (size_t s = 0; s < steps.size(); ++s) {
      memory.reset();
      bool ok = false;
      fig.stepSeconds[s].push_back(seconds([&] { ok = steps[s].run(state, ui); }));
      fig.stepPeak[s].push_back(memory.peakBytes());
      if (!ok) {
        std::fprintf(stderr, "The step \"%s\" failed in round %d: %s\n", steps[s].name, round + 1,
                     lastMessage(ui).c_str());
        return 2;
      }
    }
    if (state.results.starsUsedCount != starsUsed) {
      std::fprintf(stderr, "The steps used %d stars, the whole run %d\n", state.results.starsUsedCount,
                   starsUsed);
      return 2;
    }

    // Just loading the three channels.
    releaseAllPixels(state);
    ui.clearEvents();
    memory.reset();
    bool loaded = false;
    fig.loadSeconds.push_back(
        seconds([&] { loaded = loadAllImageData(state.reuse, state.pixels, state.images, ui); }));
    fig.loadPeak.push_back(memory.peakBytes());
    if (!loaded) {
      std::fprintf(stderr, "The load failed in round %d: %s\n", round + 1, lastMessage(ui).c_str());
      return 2;
    }
    // Again into the arrays just filled, which keep their memory: the part
    // of the load that is the first touch of fresh memory shows as the
    // difference. The run itself always loads into released arrays.
    fig.reloadSeconds.push_back(
        seconds([&] { loaded = loadAllImageData(state.reuse, state.pixels, state.images, ui); }));
    if (!loaded) {
      std::fprintf(stderr, "The second load failed in round %d: %s\n", round + 1, lastMessage(ui).c_str());
      return 2;
    }
    releaseAllPixels(state);

    fig.readSeconds.push_back(seconds([&] { bench::plainRead({field.red, field.green, field.blue}); }));
  }

  // A run that timed fast but measured wrongly proves nothing.
  auto offBy = [](double value, double expected) { return std::fabs(value - expected) / expected; };
  if (offBy(greenFactor, field.expectedGreen) > factorTolerance || offBy(blueFactor, field.expectedBlue) > factorTolerance) {
    std::fprintf(stderr, "The run found green %.3f and blue %.3f, the field's factors are %.3f and %.3f\n", greenFactor,
                 blueFactor, field.expectedGreen, field.expectedBlue);
    return 2;
  }

  const double pixelArrays = 3.0 * width * height * sizeof(int32_t);
  const double runTime = median(fig.runSeconds);
  const double readTime = median(fig.readSeconds);
  const double ratio = runTime / readTime;
  const double runPeak = memory.resettable() ? worst(fig.runPeak) : fig.runPeak.front();
  const double runPeakAbove = runPeak - fig.runStartResident.front();
  const bool timeOk = ratio <= timeBound;
  const bool memoryOk = runPeak <= memoryBound * pixelArrays;

  std::printf("Classic run: %d x %d unsigned 16-bit, %d catalogue stars (%d on the image inside the windows),\n"
              "grid 10, Auto aperture, Use Local Background; the download excluded (kept answer).\n"
              "Field generated in %.1f s. %d round(s); times in seconds, best and median of the rounds;\n"
              "peak = highest resident memory during the step%s.\n\n",
              width, height, field.catalogueStars, field.usableStars, generation, rounds,
              memory.resettable() ? " (VmHWM reset before it)" : " (getrusage, not resettable here)");
  std::printf("%-38s %9s %9s %10s\n", "step", "best", "median", "peak MB");
  double stepSum = 0;
  for (size_t s = 0; s < steps.size(); ++s) {
    stepSum += best(fig.stepSeconds[s]);
    if (memory.resettable())
      std::printf("%-38s %9.3f %9.3f %10.1f\n", steps[s].name, best(fig.stepSeconds[s]), median(fig.stepSeconds[s]),
                  megabytes(worst(fig.stepPeak[s])));
    else
      std::printf("%-38s %9.3f %9.3f %10s\n", steps[s].name, best(fig.stepSeconds[s]), median(fig.stepSeconds[s]), "-");
  }
  std::printf("%-38s %9.3f\n", "sum of the steps", stepSum);
  std::printf("%-38s %9.3f %9.3f %10.1f\n", "whole run (Calibrate Image)", best(fig.runSeconds), runTime,
              megabytes(runPeak));
  std::printf("%-38s %9.3f %9.3f %10.1f\n", "load only (same process, same rounds)", best(fig.loadSeconds),
              median(fig.loadSeconds), memory.resettable() ? megabytes(worst(fig.loadPeak)) : 0.0);
  std::printf("%-38s %9.3f %9.3f\n", "  (the same into arrays in memory)", best(fig.reloadSeconds),
              median(fig.reloadSeconds));
  std::printf("%-38s %9.3f %9.3f\n", "plain read of the three files", best(fig.readSeconds), readTime);
  std::printf("\n");

  std::printf("Result: %d star(s) used in %zu table rows; green %.3f (expected %.3f), blue %.3f (expected %.3f)\n\n",
              starsUsed, tableRows > 0 ? tableRows - 1 : 0, greenFactor, field.expectedGreen, blueFactor,
              field.expectedBlue);

  std::printf("time:   whole run / plain read = %.3f / %.3f = %.2f (medians), bound %.1f: %s\n", runTime, readTime,
              ratio, timeBound, timeOk ? "PASS" : "FAIL");
  std::printf("memory: peak of the whole run %.1f MB (%.1f MB above its start), bound %.1f x %.1f MB = %.1f MB "
              "(3 x %d x %d x 4 bytes): %s\n",
              megabytes(runPeak), megabytes(runPeakAbove), memoryBound, megabytes(pixelArrays),
              megabytes(memoryBound * pixelArrays), width, height, memoryOk ? "PASS" : "FAIL");

  shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui, false);
  return timeOk && memoryOk ? 0 : 1;
}
