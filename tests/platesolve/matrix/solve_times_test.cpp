// The table of solve times: the program's whole solve (the colour channels
// summed and written, solve-field run and read, the solution kept) beside
// solve-field run by hand with the same options on the same image. The
// program's own part stays within 10 % of the solve; a hinted 24-megapixel
// solve within 5 seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platesolve/plate_solve.h"
#include "platesolve/solve_command.h"
#include "platesolve/solve_image.h"
#include "solve_fixture.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each time is the median of this many runs.
constexpr int runs = 3;

TEST(SolveTimes, TheProgramsPartIsSmallBesideSolveFieldByHand) {
  // own part: the program's whole solve less the solve-field run inside it.
  std::printf("%-24s %-7s %10s %10s %10s %8s\n", "field", "hints", "program s", "by hand s", "own part s",
              "own %");
  for (bool large : {false, true}) {
    testing::ScratchFolder folder;
    synthetic::FieldOptions options = large ? synthetic::benchmarkField() : synthetic::FieldOptions{};
    options.width = large ? 6000 : 1200;
    options.height = large ? 4000 : 900;
    options.pixelScale = large ? 0.5 : 1.5;
    options.rotation = 37;
    const testing::SolvingField f = testing::makeSolvingField(options, folder.path());
    PixelArray red = testing::loadedChannel(f.field.red), green = testing::loadedChannel(f.field.green),
               blue = testing::loadedChannel(f.field.blue);
    for (bool hinted : {true, false}) {
      PlateSolveRequest request;
      request.programFolder = folder.file(hinted ? "program-hinted" : "program-blind");
      request.channels = {&red, &green, &blue};
      request.width = options.width;
      request.height = options.height;
      request.identities = {*fileIdentity(f.field.red), *fileIdentity(f.field.green),
                            *fileIdentity(f.field.blue)};
      request.form = "sum";
      request.indexFolder = f.indexFolder;
      request.searchPath = testing::machinePath();
      if (hinted) {
        request.hints.position = PositionHint{f.field.middleRa, f.field.middleDec, 1.0, "typed"};
        request.hints.scale = ScaleHint{options.pixelScale * 0.9, options.pixelScale * 1.1, "typed"};
      }
      // By hand: the same image (the channels' sum) and the same options.
      const std::filesystem::path hand = folder.file(hinted ? "hand-hinted" : "hand-blind");
      std::filesystem::create_directories(hand);
      writeChannelSum(request.channels, request.width, request.height, hand / "image.fits");
      testing::writeFile(hand / "astrometry.cfg", indexConfigText(f.indexFolder, defaultSolveSeconds));
      SolveFieldCall call;
      call.program = "/usr/bin/solve-field";
      call.image = hand / "image.fits";
      call.workFolder = hand;
      call.configFile = hand / "astrometry.cfg";
      call.width = request.width;
      call.height = request.height;
      call.hints = request.hints;
      call.cpuSeconds = defaultSolveSeconds;

      std::vector<double> programTimes, ownTimes, handTimes;
      for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(request.programFolder);  // no kept solution: a real solve each time
        const auto start = Clock::now();
        const PlateSolveResult result = solvePlate(request, {});
        programTimes.push_back(seconds(Clock::now() - start));
        ASSERT_TRUE(result.solved()) << result.outcome.message;
        ownTimes.push_back(programTimes.back() - seconds(result.outcome.solveTime));

        std::filesystem::remove(hand / "solution.wcs");
        const auto handStart = Clock::now();
        const testing::RunResult byHand = testing::runProgram(solveFieldArguments(call));
        handTimes.push_back(seconds(Clock::now() - handStart));
        ASSERT_EQ(byHand.status, 0) << byHand.output;
        ASSERT_TRUE(std::filesystem::exists(hand / "solution.wcs")) << byHand.output;
      }
      const double program = median(programTimes), handSeconds = median(handTimes);
      const double own = median(ownTimes);
      std::printf("%-24s %-7s %10.2f %10.2f %10.2f %7.1f%%\n",
                  large ? "6000 x 4000, 0.5\"" : "1200 x 900, 1.5\"", hinted ? "hinted" : "blind", program,
                  handSeconds, own, 100.0 * own / handSeconds);
      EXPECT_LE(own, 0.10 * handSeconds);
      if (large && hinted) {
        EXPECT_LE(program, 5.0);
      }
    }
  }
}

}  // namespace
}  // namespace vellumar
