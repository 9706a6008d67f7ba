// The local catalogue server of tools/, run as the demo runs it: a process
// on loopback whose first output line is the mirror address.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "catalogue/gaia_download.h"
#include "catalogue/gaia_parser.h"
#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace vellumar {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

constexpr const char* script = VELLUMAR_SOURCE_DIR "/tools/catalogue_server/catalogue_server.py";

// The server process for the time of a test.
class CatalogueServerProcess {
 public:
  explicit CatalogueServerProcess(std::vector<std::string> options) {
    std::vector<std::string> args = {"/usr/bin/python3", script};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed) {
      close(out[0]);
      throw std::runtime_error("cannot start the catalogue server");
    }
    // The first line is the mirror address; wait for it at most 10 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd waiting{out[0], POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      if (read(out[0], &c, 1) != 1 || c == '\n') break;
      address_ += c;
    }
    close(out[0]);
  }
  ~CatalogueServerProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

struct ToolRun {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  explicit ToolRun(const std::string& mirror) {
    state.folders.programFolder = folder.path();
    state.addresses.serverAddress[9] = mirror;
    state.plate.vizierPosition = "&-c=83.822083-5.391111&-c.rm=12.000";
    ui.setText(Control::Edit5, "/images/m42.fit");
    selectServer(state.settings, state.catalogue, ui, Control::HiloHawaii1);
  }
};

TEST(CatalogueServerTool, ServesAnAnswerFileAndLogsTheRequest) {
  ScratchFolder files;
  std::string answer = readFile(VELLUMAR_SOURCE_DIR "/tests/catalogue/data/m42_nomad.tsv");
  writeFile(files.file("answer.tsv"), answer);
  CatalogueServerProcess server(
      {"--answer", files.file("answer.tsv").string(), "--log", files.file("requests.log").string()});
  ASSERT_EQ(server.address().rfind("http://127.0.0.1:", 0), 0u) << server.address();
  ASSERT_EQ(server.address().substr(server.address().size() - 17), "/viz-bin/asu-tsv?");

  ToolRun run(server.address());
  ASSERT_TRUE(downloadVizier(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                             run.state.settings, run.state.addresses, run.state.plate, run.ui))
      << ::testing::PrintToString(run.ui.messages());
  EXPECT_EQ(readFile(run.folder.file("vizier.tsv")), answer);
  ASSERT_TRUE(loadAladinData(run.state.pixels, run.state.catalogue, run.state.results, run.state.scratch,
                             run.state.folders, run.state.reuse, run.ui));
  EXPECT_EQ(run.state.catalogue.catalogStars.size(), 9u);

  std::string log = readFile(files.file("requests.log"));
  EXPECT_NE(log.find("GET /viz-bin/asu-tsv?-source=+NOMAD&-out.add=_RAJ%2C_DEJ&"), std::string::npos) << log;
  EXPECT_NE(log.find("&-c=83.822083-5.391111&-c.rm=12.000 -> 200"), std::string::npos) << log;
  EXPECT_NE(log.find("agent='Vellumar'"), std::string::npos) << log;
}

TEST(CatalogueServerTool, GeneratesAnAnswerFromAStarList) {
  ScratchFolder files;
  std::string stars = "# ra dec B V R\n";
  for (int i = 0; i < 20; ++i) stars += std::to_string(83.8 + i * 0.001) + " -5.39 17.65 17.0 16.6\n";
  stars += "83.9 -5.4 - 17.0 16.6\n";       // no B magnitude: never kept
  stars += "83.95 -5.45 18.0 17.0 16.6\n";  // too red
  writeFile(files.file("stars.txt"), stars);
  CatalogueServerProcess server(
      {"--stars", files.file("stars.txt").string(), "--log", files.file("requests.log").string()});
  ToolRun run(server.address());
  ASSERT_TRUE(downloadVizier(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                             run.state.settings, run.state.addresses, run.state.plate, run.ui));
  ASSERT_TRUE(loadAladinData(run.state.pixels, run.state.catalogue, run.state.results, run.state.scratch,
                             run.state.folders, run.state.reuse, run.ui));
  ASSERT_EQ(run.state.catalogue.catalogStars.size(), 20u);
  EXPECT_EQ(run.state.catalogue.catalogStars[19].ra, 83.819f);
  EXPECT_EQ(run.state.catalogue.catalogStars[0].bMag, 17.65f);
}

TEST(CatalogueServerTool, AnErrorStatusIsAFailedDownload) {
  ScratchFolder files;
  writeFile(files.file("answer.tsv"), "<html>overloaded</html>");
  CatalogueServerProcess server({"--answer", files.file("answer.tsv").string(), "--status", "503", "--log",
                                 files.file("requests.log").string()});
  ToolRun run(server.address());
  EXPECT_FALSE(downloadVizier(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                              run.state.settings, run.state.addresses, run.state.plate, run.ui));
  EXPECT_EQ(run.ui.messages(), std::vector<std::string>{"Error downloading NOMAD data."});
}

// The TAP service's base address on the server of a mirror address.
std::string tapBaseOf(const std::string& mirror) {
  return mirror.substr(0, mirror.size() - std::string("/viz-bin/asu-tsv?").size()) + "/tap";
}

const std::string gaiaRows =
    "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag\n"
    "1,83.81,-5.39,,,2016.0,17.65,17.0,16.6\n"
    "2,83.82,-5.38,,,2016.0,,17.0,16.6\n";

TEST(CatalogueServerTool, ServesTheGaiaAnswerAtItsTapEndpointAndLogsTheAdqlText) {
  ScratchFolder files;
  writeFile(files.file("answer.tsv"), readFile(VELLUMAR_SOURCE_DIR "/tests/catalogue/data/m42_nomad.tsv"));
  writeFile(files.file("gaia.csv"), gaiaRows);
  CatalogueServerProcess server({"--answer", files.file("answer.tsv").string(), "--gaia-answer",
                                 files.file("gaia.csv").string(), "--log", files.file("requests.log").string()});
  ToolRun run(server.address());
  GaiaTapServices services{{tapBaseOf(server.address()), "", ""}};
  ASSERT_TRUE(downloadGaia(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                           run.state.settings, run.state.plate, run.ui, services))
      << ::testing::PrintToString(run.ui.messages());
  EXPECT_EQ(readFile(run.folder.file("gaia.csv")), gaiaRows);
  ASSERT_TRUE(loadGaiaData(run.state.pixels, run.state.catalogue, run.state.results, run.state.scratch,
                           run.state.folders, run.state.reuse, run.ui, gaiaDr3Epoch));
  EXPECT_EQ(run.state.catalogue.catalogStars.size(), 1u) << "the star without B is passed over";

  const std::string adql = gaiaAdqlQuery(*gaiaQueryOfField(run.state.plate.vizierPosition, 16.0f, 19.0f));
  const std::string log = readFile(files.file("requests.log"));
  EXPECT_NE(log.find("GET /tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=SELECT%20TOP%20100000%20"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" -> 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("agent='Vellumar' adql: " + adql + "\n"), std::string::npos) << log;
  // The VizieR endpoint of the same server still serves NOMAD.
  ASSERT_TRUE(downloadVizier(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                             run.state.settings, run.state.addresses, run.state.plate, run.ui));
  EXPECT_TRUE(loadAladinData(run.state.pixels, run.state.catalogue, run.state.results, run.state.scratch,
                             run.state.folders, run.state.reuse, run.ui));
}

TEST(CatalogueServerTool, MakesTheGaiaAnswerFromTheStarListToo) {
  ScratchFolder files;
  writeFile(files.file("stars.txt"), "83.81 -5.39 17.65 17.0 16.6\n83.82 -5.38 - 17.0 16.6\n");
  CatalogueServerProcess server({"--stars", files.file("stars.txt").string(), "--log",
                                 files.file("requests.log").string()});
  ToolRun run(server.address());
  ASSERT_TRUE(downloadGaia(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                           run.state.settings, run.state.plate, run.ui,
                           GaiaTapServices{{tapBaseOf(server.address()), "", ""}}));
  ASSERT_TRUE(loadGaiaData(run.state.pixels, run.state.catalogue, run.state.results, run.state.scratch,
                           run.state.folders, run.state.reuse, run.ui, gaiaDr3Epoch));
  ASSERT_EQ(run.state.catalogue.catalogStars.size(), 1u);
  EXPECT_EQ(run.state.catalogue.catalogStars[0].ra, 83.81f);
}

struct TapModeCase {
  const char* name;
  std::vector<std::string> options;
  std::string message;
};
void PrintTo(const TapModeCase& c, std::ostream* os) { *os << c.name; }

class CatalogueServerTapModes : public ::testing::TestWithParam<TapModeCase> {};

TEST_P(CatalogueServerTapModes, GiveTheTapErrorDocumentTheProgramReports) {
  ScratchFolder files;
  writeFile(files.file("gaia.csv"), gaiaRows);
  std::vector<std::string> options = {"--gaia-answer", files.file("gaia.csv").string(), "--log",
                                      files.file("requests.log").string()};
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  CatalogueServerProcess server(options);
  ToolRun run(server.address());
  EXPECT_FALSE(downloadGaia(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                            run.state.settings, run.state.plate, run.ui,
                            GaiaTapServices{{tapBaseOf(server.address()), "", ""}}));
  EXPECT_EQ(run.ui.messages(), std::vector<std::string>{GetParam().message});
  // The VizieR endpoint serves no NOMAD answer here.
  EXPECT_FALSE(downloadVizier(run.state.run, run.state.reuse, run.state.catalogue, run.state.folders,
                              run.state.settings, run.state.addresses, run.state.plate, run.ui));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CatalogueServerTapModes,
    ::testing::Values(
        TapModeCase{"TapError", {"--tap-error", "Query timed out & was cancelled"},
                    "Error downloading Gaia data.\nThe TAP service answered: Query timed out & was cancelled"},
        TapModeCase{"TapErrorWithStatus200", {"--tap-error", "overloaded", "--status", "200"},
                    "Error downloading Gaia data.\nThe TAP service answered: overloaded"},
        TapModeCase{"ErrorStatus", {"--status", "503"},
                    "Error downloading Gaia data.\nThe TAP service answered: the local catalogue server answers "
                    "every query with status 503"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the tool to its end; its exit status and what it wrote to standard error.
std::pair<int, std::string> runToEnd(std::vector<std::string> options, const ScratchFolder& folder) {
  std::vector<std::string> args = {"/usr/bin/python3", script};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string errors = folder.file("stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start the catalogue server");
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors)};
}

struct UsageCase {
  const char* name;
  std::vector<std::string> options;
  std::string starList;  // written to stars.txt when not empty
  std::string complaint;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CatalogueServerToolUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CatalogueServerToolUsage, RefusesWithAClearMessageAndStatus2) {
  ScratchFolder folder;
  std::vector<std::string> options;
  for (std::string option : GetParam().options) {
    if (option == "STARS") option = folder.file("stars.txt").string();
    options.push_back(option);
  }
  if (!GetParam().starList.empty()) writeFile(folder.file("stars.txt"), GetParam().starList);
  auto [status, errors] = runToEnd(options, folder);
  EXPECT_EQ(status, 2);
  EXPECT_NE(errors.find(GetParam().complaint), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    BadInvocations, CatalogueServerToolUsage,
    ::testing::Values(
        UsageCase{"NoSource", {}, "", "one of the arguments --answer --stars --gaia-answer is required"},
        UsageCase{"MissingAnswerFile", {"--answer", "/no/such/answer.tsv"}, "", "does not exist"},
        UsageCase{"PortOutOfRange", {"--answer", "STARS", "--port", "70000"}, "x", "--port must lie"},
        UsageCase{"WrongNumberOfValues", {"--stars", "STARS"}, "83.8 -5.3 17.0 16.4\n", ":1: expected"},
        UsageCase{
            "NotANumber", {"--stars", "STARS"}, "# header\n83.8 -5.3 17.0 x 16.0\n", ":2: not a number"},
        UsageCase{"NotFinite", {"--stars", "STARS"}, "83.8 -5.3 nan 16.4 16.0\n", ":1: not a number"},
        UsageCase{"MissingStarList", {"--stars", "/no/such/stars.txt"}, "", "cannot read the star list"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
