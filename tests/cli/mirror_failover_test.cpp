// Mirror failover through vellumar-cli: the chosen mirror refuses, answers
// with an error or stays silent, the download tries the others in the Server menu's order,
// names each in the download panel and keeps the chosen mirror; with every
// mirror failing, one "Error downloading NOMAD data." within a bound; with
// "Try Other Mirrors" off, the chosen mirror alone.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "cli/cli_harness.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "support/short_time_limits.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using testing::CatalogueServerProcess;
using testing::CliResult;
using testing::LoopbackHttpServer;
using testing::ScratchFolder;

// The Server menu's mirrors by menu position and the serverAddress key of each.
constexpr int addressKeyOfMenuEntry[9] = {0, 2, 8, 4, 3, 5, 6, 7, 9};

std::string refusingMirror() {
  return "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()) + "/viz-bin/asu-tsv?";
}

class MirrorFailover : public ::testing::Test {
 protected:
  MirrorFailover()
      : field(synthetic::generateField({}, images.path())), answering(field.answer, program.file("requests.log")) {}

  // A settings file with one address per menu entry (1..8).
  void writeMirrors(const std::vector<std::string>& byMenuEntry, std::vector<std::string> more = {}) {
    std::string text = "[Vellumar]\n";
    for (size_t entry = 1; entry < byMenuEntry.size(); ++entry)
      text += "serverAddress" + std::to_string(addressKeyOfMenuEntry[entry]) + "=" + byMenuEntry[entry] + "\n";
    for (const std::string& line : more) text += line + "\n";
    testing::writeFile(program.file("VellNOMAD.ini"), text);
  }
  CliResult calibrate(std::vector<std::string> before = {}) {
    std::vector<std::string> args = {"--folder", program.path().string()};
    args.insert(args.end(), before.begin(), before.end());
    for (auto [option, file] : {std::pair{"--red", field.red}, std::pair{"--green", field.green},
                                std::pair{"--blue", field.blue}, std::pair{"--wcs", field.wcs}}) {
      args.push_back(option);
      args.push_back(file.string());
    }
    for (const char* a : {"--calibrate", "--json", "--save-settings"}) args.push_back(a);
    auto begin = std::chrono::steady_clock::now();
    CliResult result = testing::runCli(args);
    took = std::chrono::steady_clock::now() - begin;
    return result;
  }

  ScratchFolder images, program;
  synthetic::SyntheticField field;
  CatalogueServerProcess answering;
  std::chrono::steady_clock::duration took{};
};

// How the chosen mirror (menu entry 1) fails, one way a row.
struct FailingMirror {
  const char* name;
  std::function<std::string(std::unique_ptr<LoopbackHttpServer>&)> address;
};

void PrintTo(const FailingMirror& c, std::ostream* out) { *out << c.name; }

class ChosenMirrorFails : public MirrorFailover, public ::testing::WithParamInterface<FailingMirror> {};

TEST_P(ChosenMirrorFails, TheNextMirrorAnswersAndTheChosenOneIsKept) {
  // The silent mirror is given up on at the silence limit, shortened here.
  testing::ShortTimeLimits shortLimits;
  std::unique_ptr<LoopbackHttpServer> failing;
  const std::string first = GetParam().address(failing);
  writeMirrors({"", first, answering.mirrorAddress(), refusingMirror(), refusingMirror(), refusingMirror(),
                refusingMirror(), refusingMirror(), refusingMirror()});
  CliResult result = calibrate();
  EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_EQ(testing::jsonMessages(result.output), std::vector<std::string>{});
  EXPECT_GE(testing::jsonNumber(result.output, "starsUsedCount"), 30);
  // The panel named the mirror that answered; the chosen one stays chosen.
  EXPECT_EQ(testing::jsonControlText(result.output, "serverLabel"), "Downloading from Cambridge, USA");
  EXPECT_EQ(testing::jsonStateValue(result.output, "serverLoc"), "1");
  EXPECT_EQ(answering.requests().size(), 1u);
  if (failing) {
    EXPECT_EQ(failing->requestCount(), 1u);
  }
  const std::string settings = testing::readFile(program.file("VellNOMAD.ini"));
  EXPECT_NE(settings.find("\nserverLoc=1\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\ntryOtherMirrors=1\n"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ChosenMirrorFails,
    ::testing::Values(FailingMirror{"Refusing", [](auto&) { return refusingMirror(); }},
                      FailingMirror{"ServiceUnavailable",
                                    [](std::unique_ptr<LoopbackHttpServer>& server) {
                                      server = std::make_unique<LoopbackHttpServer>();
                                      server->reply("Service unavailable", 503);
                                      return server->mirrorAddress();
                                    }},
                      // Accepts and says nothing: given up on after 30 s.
                      FailingMirror{"Silent",
                                    [](std::unique_ptr<LoopbackHttpServer>& server) {
                                      server = std::make_unique<LoopbackHttpServer>();
                                      server->staySilent();
                                      return server->mirrorAddress();
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MirrorFailover, EveryMirrorFailingGivesOneErrorWithinABound) {
  LoopbackHttpServer unavailable;
  unavailable.reply("Service unavailable", 503);
  writeMirrors({"", refusingMirror(), unavailable.mirrorAddress(), refusingMirror(), refusingMirror(),
                refusingMirror(), refusingMirror(), refusingMirror(), refusingMirror()});
  CliResult result = calibrate();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(testing::jsonMessages(result.output), std::vector<std::string>{"Error downloading NOMAD data."});
  EXPECT_EQ(unavailable.requestCount(), 1u);
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(testing::jsonStateValue(result.output, "serverLoc"), "1");
}

TEST_F(MirrorFailover, WithTryOtherMirrorsOffOnlyTheChosenMirrorIsAsked) {
  writeMirrors({"", refusingMirror(), answering.mirrorAddress(), answering.mirrorAddress(),
                answering.mirrorAddress(), answering.mirrorAddress(), answering.mirrorAddress(),
                answering.mirrorAddress(), answering.mirrorAddress()});
  CliResult result = calibrate({"--check", "TryOtherMirrors1=off"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(testing::jsonMessages(result.output), std::vector<std::string>{"Error downloading NOMAD data."});
  EXPECT_EQ(answering.requests().size(), 0u);
  // Kept in the settings file, and read back off.
  EXPECT_NE(testing::readFile(program.file("VellNOMAD.ini")).find("\ntryOtherMirrors=0\n"), std::string::npos);
  CliResult again = calibrate();
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(answering.requests().size(), 0u);
}

}  // namespace
}  // namespace vellumar
