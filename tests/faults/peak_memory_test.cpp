// The memory a whole calibration takes on hostile files, measured as the
// peak resident size (VmHWM) of a child process that runs only that
// calibration, against a child that calibrates a normal image of the same
// size on disk. A hostile header may claim billions of pixels; what the
// program holds must follow the bytes the file really has. (Under the
// address sanitizer freed memory stays in quarantine for a while, so the
// peak also counts memory already given back: the bounds leave room for it.)
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "hostile_calibration.h"
#include "support/fits_writer.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

// The peak resident size of this process so far, in kB.
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct ChildRun {
  long baseKb = -1;  // before the calibration
  long peakKb = -1;  // after it
  double seconds = 0;
  int exitStatus = -1;
};

// Runs `work` in a child process and reports its peak memory and time.
ChildRun runInChild(const std::function<void()>& work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    long base = peakResidentKb();
    auto start = std::chrono::steady_clock::now();
    work();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long peak = peakResidentKb();
    char report[128];
    int n = std::snprintf(report, sizeof report, "%ld %ld %f", base, peak, seconds);
    if (write(pipeEnds[1], report, static_cast<size_t>(n)) != n) _exit(3);
    _exit(0);
  }
  close(pipeEnds[1]);
  ChildRun run;
  char report[128] = {};
  ssize_t got = read(pipeEnds[0], report, sizeof report - 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (got > 0) std::sscanf(report, "%ld %ld %lf", &run.baseKb, &run.peakKb, &run.seconds);
  return run;
}

ChildRun calibrateInChild(const std::filesystem::path& folder, const std::filesystem::path& image) {
  return runInChild([&] { calibrateOnImage(folder, image); });
}

std::string header(std::vector<std::string> cards) {
  std::vector<std::string> all = {card("SIMPLE", "T")};
  all.insert(all.end(), cards.begin(), cards.end());
  for (const auto& c : plateSolutionCards(48.0, 32.0)) all.push_back(c);
  all.push_back(card("END"));
  return headerRecords(all);
}

// A normal 96 x 64 unsigned 16-bit image: the baseline.
std::string normalImage() {
  return header({card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64"),
                 card("BZERO", "32768")}) +
         std::string(5 * 2880, '\x01');
}

struct MemoryRow {
  const char* name;
  std::function<std::string()> file;
  long allowedGrowthKb;  // above the baseline's growth
  double allowedSeconds;
  // When not 0: the file is then extended with zero bytes to this size
  // (sparse, so that writing it costs nothing).
  unsigned long long extendTo = 0;
};

std::ostream& operator<<(std::ostream& out, const MemoryRow& row) { return out << row.name; }

class PeakMemory : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(PeakMemory, StaysNearANormalImagesWhateverTheHeaderClaims) {
  const MemoryRow& row = GetParam();
  ScratchFolder folder;
  writeFile(folder.file("normal.fit"), normalImage());
  writeFile(folder.file("hostile.fit"), row.file());
  if (row.extendTo > 0) std::filesystem::resize_file(folder.file("hostile.fit"), row.extendTo);

  ChildRun normal = calibrateInChild(folder.path(), folder.file("normal.fit"));
  ChildRun hostile = calibrateInChild(folder.path(), folder.file("hostile.fit"));
  ASSERT_EQ(normal.exitStatus, 0);
  ASSERT_EQ(hostile.exitStatus, 0);
  long normalGrowth = normal.peakKb - normal.baseKb;
  long hostileGrowth = hostile.peakKb - hostile.baseKb;
  RecordProperty("normal_growth_kb", std::to_string(normalGrowth));
  RecordProperty("hostile_growth_kb", std::to_string(hostileGrowth));
  std::cout << "[ memory   ] " << row.name << ": peak grew " << hostileGrowth << " kB in " << hostile.seconds
            << " s; a normal image grew " << normalGrowth << " kB\n";
  EXPECT_LE(hostileGrowth, normalGrowth + row.allowedGrowthKb);
  EXPECT_LE(hostile.seconds, row.allowedSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Calibrations, PeakMemory,
    ::testing::Values(
        // 2.4 billion 16-bit pixels claimed (4.8 GB), one record present.
        MemoryRow{"SizeClaimsFarMoreDataThanTheFileHolds",
                  [] {
                    return header({card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "60000"),
                                   card("NAXIS2", "40000"), card("BZERO", "32768")}) +
                           std::string(2880, '\x01');
                  },
                  16 * 1024, 20},
        // 4.9 billion pixels: the count itself overflows 32 bits.
        MemoryRow{"PixelCountOverflows32Bits",
                  [] {
                    return header({card("BITPIX", "-32"), card("NAXIS", "2"), card("NAXIS1", "70000"),
                                   card("NAXIS2", "70000")}) +
                           std::string(2880, '\0');
                  },
                  16 * 1024, 20},
        // The largest size a header can state: 2^31 - 1 pixels each way.
        MemoryRow{"TheLargestStatableSize",
                  [] {
                    return header({card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "2147483647"),
                                   card("NAXIS2", "2147483647"), card("BZERO", "32768")}) +
                           std::string(2880, '\x01');
                  },
                  16 * 1024, 20},
        // A strip 2^31 - 1 pixels wide and 20 high: each background cell claims
        // a third of a billion pixels, small enough to be allocated.
        MemoryRow{"AStripOfTwoBillionPixels",
                  [] {
                    return header({card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "2147483647"),
                                   card("NAXIS2", "20"), card("BZERO", "32768")}) +
                           std::string(2880, '\x01');
                  },
                  16 * 1024, 20},
        // A million cards (80 MB) before the END card: refused once the
        // header passes 100000 cards, so only those are kept.
        MemoryRow{"AHeaderOfAMillionCards",
                  [] {
                    std::vector<std::string> cards = {card("BITPIX", "16"), card("NAXIS", "2"),
                                                      card("NAXIS1", "96"), card("NAXIS2", "64"),
                                                      card("BZERO", "32768")};
                    std::string filler = card("COMMENT", "", "filler");
                    for (int i = 0; i < 1000000; ++i) cards.push_back(filler);
                    return header(cards) + std::string(5 * 2880, '\x01');
                  },
                  128 * 1024, 20},
        // 100 MB of zero bytes, no END card anywhere: given up after 100000
        // cards, which each of the four image slots keeps.
        MemoryRow{"AHundredMegabytesWithoutAnEndCard", [] { return std::string(); }, 128 * 1024, 20,
                  100ull << 20}),
    [](const ::testing::TestParamInfo<MemoryRow>& info) { return std::string(info.param.name); });

// A mirror that sends a gigabyte: the answer goes to disk piece by piece
// and stops at the largest answer taken (256 MB); memory stays flat.
TEST(PeakMemoryOfADownload, AGigabyteAnswerIsWrittenToDiskNotHeld) {
  ScratchFolder folder;
  ChildRun download = runInChild([&] {
    LoopbackHttpServer server;
    server.replyGenerated(1ull << 30, "150.0\t30.0\t17.5\t16.9\t16.5\n");
    CalibrationState state;
    HeadlessUi ui;
    state.folders.programFolder = folder.path();
    state.catalogue.serverIndex = 2;
    state.addresses.serverAddress[2] = server.mirrorAddress();
    state.plate.vizierPosition = "&-c=150.0+30.0&-c.rm=20.0";
    ui.setText(Control::Edit5, "/images/field_wcs.fit");
    if (downloadVizier(state.run, state.reuse, state.catalogue, state.folders, state.settings,
                       state.addresses, state.plate, ui))
      _exit(4);
  });
  ASSERT_EQ(download.exitStatus, 0);
  long growth = download.peakKb - download.baseKb;
  RecordProperty("download_growth_kb", std::to_string(growth));
  std::cout << "[ memory   ] a gigabyte answer: peak grew " << growth << " kB in " << download.seconds << " s\n";
  EXPECT_LE(growth, 64 * 1024);
  EXPECT_LE(std::filesystem::file_size(folder.file("vizier.tsv")), 256ull << 20);
}

}  // namespace
}  // namespace vellumar::testing
