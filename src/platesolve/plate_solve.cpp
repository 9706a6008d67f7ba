#include "platesolve/plate_solve.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include "platesolve/solution_cache.h"
#include "platesolve/solve_image.h"

namespace vellumar {

namespace {

// A run's own folder, removed with everything in it when the run is over.
class RunFolder {
 public:
  explicit RunFolder(const std::filesystem::path& parent) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::create_directories(parent);
    for (;;) {
      path_ = parent / ("run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
      // create_directory is false when the name is taken: try the next.
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

PlateSolveResult solvePlate(const PlateSolveRequest& request, const SolveControl& control) {
  PlateSolveResult result;
  const std::filesystem::path cacheFolder = request.programFolder / solutionCacheFolderName;
  const std::string key = solutionKey(request.identities, request.form);
  if (auto kept = findCachedSolution(cacheFolder, key)) {
    result.solution = *kept;
    result.fromCache = true;
    result.outcome.stages.push_back("Found a plate solution made before");
    if (control.progress) control.progress(result.outcome.stages.back());
    return result;
  }
  try {
    const std::filesystem::path programFolder = std::filesystem::absolute(request.programFolder);
    RunFolder run(programFolder / solveWorkFolderName);
    SolveSetup setup;
    setup.workFolder = run.path();
    setup.indexFolder = request.indexFolder;
    setup.searchPath = request.searchPath;
    setup.hints = request.hints;
    setup.timeBound = request.timeBound;
    std::vector<std::string> before;
    if (!request.channels.empty()) {
      before.push_back("Writing the image to solve");
      if (control.progress) control.progress(before.back());
      setup.image = run.path() / "image.fits";
      writeChannelSum(request.channels, request.width, request.height, setup.image);
      setup.width = request.width;
      setup.height = request.height;
    } else {
      setup.image = imageToSolve(std::filesystem::absolute(request.imageFile), request.layout,
                                 run.path() / "image.fits");
      setup.width = request.layout.width;
      setup.height = request.layout.height;
    }
    result.outcome = runSolveField(setup, control);
    result.outcome.stages.insert(result.outcome.stages.begin(), before.begin(), before.end());
    if (result.outcome.solved()) result.solution = keepSolution(result.outcome.solution, cacheFolder, key);
  } catch (const std::exception& error) {
    result.outcome.failure = SolveFailure::failed;
    result.outcome.message = error.what();
    result.solution.clear();
  }
  return result;
}

}  // namespace vellumar
