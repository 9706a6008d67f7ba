#include "platesolve/solve_run.h"

#include <cstring>

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/number_text.h"
#include "core/process_launch.h"
#include "platesolve/index_files.h"
#include "platesolve/solve_command.h"

namespace vellumar {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds lookInterval(20);
constexpr const char* configName = "astrometry.cfg";

bool startsWith(const std::string& line, std::string_view prefix) { return line.rfind(prefix, 0) == 0; }

// "simplexy: found 213 sources." gives 213.
std::optional<int> sourcesFound(const std::string& line) {
  static constexpr std::string_view prefix = "simplexy: found ";
  if (!startsWith(line, prefix)) return std::nullopt;
  size_t end = line.find(' ', prefix.size());
  return parseInteger(std::string_view(line).substr(prefix.size(), end - prefix.size()));
}

// "Field 1: solved with index index-5.fits." gives "index-5.fits".
std::string solvingIndex(const std::string& line) {
  static constexpr std::string_view marker = ": solved with index ";
  size_t at = line.find(marker);
  if (!startsWith(line, "Field ") || at == std::string::npos) return {};
  std::string name = line.substr(at + marker.size());
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

SolveOutcome failure(SolveFailure kind, std::string message) {
  SolveOutcome outcome;
  outcome.failure = kind;
  outcome.message = std::move(message);
  return outcome;
}

std::string scaleText(double value) { return formatFixed(value, 0, 2); }

}  // namespace

std::string solveStageOf(const std::string& line) {
  if (startsWith(line, "Reading input file")) return "Reading the image";
  if (startsWith(line, "Extracting sources")) return "Finding the stars";
  if (auto found = sourcesFound(line)) return "Found " + std::to_string(*found) + " stars";
  if (startsWith(line, "Solving...")) return "Matching the stars against the index files";
  if (std::string index = solvingIndex(line); !index.empty()) return "Solved with index " + index;
  return {};
}

namespace {

// The checks before a run, and what they found: solve-field's path and the
// index folder.
struct CheckedSetup {
  SolveOutcome outcome;
  std::filesystem::path program;
  std::filesystem::path indexFolder;
};

CheckedSetup checkedSetup(const SolveSetup& setup) {
  CheckedSetup checked;
  const auto program = findOnPath("solve-field", setup.searchPath);
  if (!program) {
    checked.outcome =
        failure(SolveFailure::programMissing,
                "Plate solving needs astrometry.net, which is not installed: no solve-field was found on "
                "the PATH.\nInstall the Debian packages astrometry.net and astrometry-data-tycho2 (sudo apt "
                "install astrometry.net astrometry-data-tycho2).");
    return checked;
  }
  checked.program = *program;

  const std::filesystem::path indexFolder =
      setup.indexFolder.empty() ? std::filesystem::path(debianIndexFolder) : setup.indexFolder;
  checked.indexFolder = indexFolder;
  const std::vector<IndexFile> indexes = listIndexFiles(indexFolder);
  if (indexes.empty()) {
    checked.outcome = failure(
        SolveFailure::noIndexFiles,
        "No astrometry.net index files were found in " + indexFolder.string() +
            ".\nInstall the Debian package astrometry-data-tycho2, or name a folder of index files as "
            "astrometryIndexFolder in the settings file.");
    return checked;
  }
  const QuadRange wanted = imageQuadRange(setup.width, setup.height, setup.hints.scale);
  bool anySuits = false;
  double knownLow = indexes.front().quadLow, knownHigh = indexes.front().quadHigh;
  for (const IndexFile& index : indexes) {
    anySuits = anySuits || indexSuits(index, wanted);
    knownLow = std::min(knownLow, index.quadLow);
    knownHigh = std::max(knownHigh, index.quadHigh);
  }
  if (!anySuits)
    checked.outcome =
        failure(SolveFailure::noIndexForScale,
                "None of the index files in " + indexFolder.string() + " suits this image: at " +
                    scaleText(setup.hints.scale->low) + " to " + scaleText(setup.hints.scale->high) +
                    "\u2033 a pixel its star patterns are " + quadRangeText(wanted.low, wanted.high) +
                    " across, the index files know patterns of " + quadRangeText(knownLow, knownHigh) +
                    ".\nInstall the index files for this field size, or check the pixel scale.");
  return checked;
}

}  // namespace

SolveOutcome checkSolveSetup(const SolveSetup& setup) { return checkedSetup(setup).outcome; }

SolveOutcome runSolveField(const SolveSetup& setup, const SolveControl& control) {
  const CheckedSetup checked = checkedSetup(setup);
  if (!checked.outcome.solved()) return checked.outcome;
  const std::filesystem::path& indexFolder = checked.indexFolder;

  const int seconds = static_cast<int>(std::max<long long>(1, setup.timeBound.count()));
  const std::filesystem::path config = setup.workFolder / configName;
  writeFileAfresh(config, indexConfigText(indexFolder, seconds));

  SolveFieldCall call;
  call.program = checked.program;
  call.image = setup.image;
  call.workFolder = setup.workFolder;
  call.configFile = config;
  call.width = setup.width;
  call.height = setup.height;
  call.hints = setup.hints;
  call.cpuSeconds = seconds;

  SolveOutcome outcome;
  const auto report = [&](const std::string& stage) {
    outcome.stages.push_back(stage);
    if (control.progress) control.progress(stage);
  };
  report("Starting astrometry.net");
  StartedProcess process;
  LaunchOptions options;
  options.workingFolder = setup.workFolder;
  options.captureOutput = true;
  const auto started = Clock::now();
  if (int error = startProgram(solveFieldArguments(call), options, process); error != 0)
    return failure(SolveFailure::failed,
                   "solve-field could not be started: " + std::string(std::strerror(error)));

  bool cpuLimitReached = false;
  std::string pending;
  const auto takeLines = [&] {
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (auto found = sourcesFound(line)) outcome.starsFound = *found;
      if (std::string index = solvingIndex(line); !index.empty()) outcome.indexUsed = index;
      if (line.find("CPU time limit reached") != std::string::npos) cpuLimitReached = true;
      if (std::string stage = solveStageOf(line); !stage.empty()) report(stage);
      outcome.log.push_back(std::move(line));
    }
  };

  const auto deadline = started + std::chrono::seconds(seconds);
  int status = -1;
  bool stopped = false;
  SolveFailure stopReason = SolveFailure::none;
  while (!process.ended(status)) {
    process.waitForOutputOrEnd(lookInterval);
    process.readOutput(pending);
    takeLines();
    if (control.cancelRequested && control.cancelRequested())
      stopReason = SolveFailure::cancelled;
    else if (Clock::now() >= deadline)
      stopReason = SolveFailure::timeBound;
    if (stopReason != SolveFailure::none) {
      process.stopGroup(stopGrace);
      stopped = true;
      break;
    }
  }
  while (process.readOutput(pending) > 0) {
  }
  if (!pending.empty()) pending += '\n';
  takeLines();
  outcome.solveTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);

  const std::string timeText = "The plate solve found no solution within " + std::to_string(seconds) +
                               " seconds (solveSeconds in the settings file sets the limit).";
  if (stopped) {
    outcome.failure = stopReason;
    outcome.message = stopReason == SolveFailure::cancelled ? "The plate solve was cancelled." : timeText;
    return outcome;
  }
  const std::filesystem::path solution = setup.workFolder / (std::string(solutionBaseName) + ".wcs");
  std::error_code error;
  if (status == 0 && !outcome.indexUsed.empty() && std::filesystem::is_regular_file(solution, error)) {
    outcome.solution = solution;
    return outcome;
  }
  if (cpuLimitReached) {
    outcome.failure = SolveFailure::timeBound;
    outcome.message = timeText;
  } else if (outcome.starsFound >= 0 && outcome.starsFound < fewestStarsToSolve) {
    outcome.failure = SolveFailure::noStars;
    outcome.message = "Too few stars were found in the image to solve it: astrometry.net found " +
                      std::to_string(outcome.starsFound) + " (at least " +
                      std::to_string(fewestStarsToSolve) + " are needed).";
  } else if (status != 0) {
    outcome.failure = SolveFailure::failed;
    outcome.message = "solve-field failed (exit status " + std::to_string(status) + ")" +
                      (outcome.log.empty() ? std::string(".") : ": " + outcome.log.back());
  } else {
    outcome.failure = SolveFailure::notSolved;
    outcome.message =
        "astrometry.net found no plate solution for the image (" +
        (outcome.starsFound >= 0 ? std::to_string(outcome.starsFound) : std::string("no")) +
        " stars found, index files in " + indexFolder.string() +
        ").\nGive the field's position and pixel scale, or install the index files for its field "
        "size.";
  }
  return outcome;
}

}  // namespace vellumar
