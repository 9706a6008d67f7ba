// The solve-field command line and astrometry-engine's configuration, built
// as pure functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "platesolve/solve_command.h"

namespace vellumar {
namespace {

SolveFieldCall call() {
  SolveFieldCall c;
  c.program = "/usr/bin/solve-field";
  c.image = "/data/my images/m42; rm -rf ~.fit";
  c.workFolder = "/tmp/vell/plate-solve/run-1-0";
  c.configFile = "/tmp/vell/plate-solve/run-1-0/astrometry.cfg";
  c.width = 1200;
  c.height = 900;
  c.cpuSeconds = 45;
  return c;
}

const std::vector<std::string> common = {"/usr/bin/solve-field",
                                         "--config", "/tmp/vell/plate-solve/run-1-0/astrometry.cfg",
                                         "--dir", "/tmp/vell/plate-solve/run-1-0",
                                         "--temp-dir", "/tmp/vell/plate-solve/run-1-0",
                                         "--out", "solution",
                                         "--overwrite",
                                         "--no-plots",
                                         "--new-fits", "none",
                                         "--index-xyls", "none",
                                         "--rdls", "none",
                                         "--corr", "none",
                                         "--match", "none",
                                         "--solved", "none",
                                         "--no-verify",
                                         "--tweak-order", "3",
                                         "--cpulimit", "45"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> all = common;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST(SolveFieldArguments, ABlindSolveGivesNoLimitsAndTheImageAsOneLastArgument) {
  EXPECT_EQ(solveFieldArguments(call()), with({"/data/my images/m42; rm -rf ~.fit"}));
}

TEST(SolveFieldArguments, HintsBecomeThePositionAndScaleLimitsInDegreesAndArcSecondsAPixel) {
  SolveFieldCall c = call();
  c.hints.position = PositionHint{83.8221, -5.3911, 2.5, "typed"};
  c.hints.scale = ScaleHint{1.35, 1.65, "typed"};
  EXPECT_EQ(solveFieldArguments(c),
            with({"--ra", "83.8221", "--dec", "-5.3911", "--radius", "2.5", "--scale-low", "1.35", "--scale-high",
                  "1.65", "--scale-units", "arcsecperpix", "/data/my images/m42; rm -rf ~.fit"}));
}

TEST(SolveFieldArguments, OnlyImagesAboveTwelveMegapixelsAreDownsampled) {
  SolveFieldCall c = call();
  c.width = 4000;
  c.height = 3000;  // exactly 12 Mpx: as it is
  EXPECT_EQ(solveFieldArguments(c), with({c.image.string()}));
  c.width = 6000;
  c.height = 4000;
  EXPECT_EQ(solveFieldArguments(c), with({"--downsample", "2", c.image.string()}));
}

TEST(IndexConfig, NamesTheFolderForAutomaticIndexLoading) {
  EXPECT_EQ(indexConfigText("/home/ann/index files#2", 120),
            "inparallel\ncpulimit 120\nadd_path /home/ann/index files#2\nautoindex\n");
}

TEST(IndexConfig, RefusesAFolderNameThatWouldChangeTheConfiguration) {
  struct Case {
    std::string folder;
    std::string says;
  };
  for (const Case& c : {Case{"/data/idx\nadd_path /etc", "line break or another control character"},
                        Case{"/data/idx\r", "line break or another control character"},
                        Case{"/data/idx ", "ends in a blank"}, Case{"data/idx", "must be an absolute path"}}) {
    try {
      indexConfigText(c.folder, 60);
      ADD_FAILURE() << "accepted " << c.folder;
    } catch (const OperationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("The index folder \"" + c.folder + "\""), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vellumar
