// Answers no mirror should send: binary bytes, a line of a megabyte, an
// answer of a hundred megabytes. Each ends in a message or a clean parse.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/headless_ui.h"
#include "nomad_answer.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::nomadAnswer;
using testing::nomadHeaderLines;
using testing::nomadRow;
using testing::ScratchFolder;
using testing::writeFile;

struct LoadFixture {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  LoadFixture() { state.folders.programFolder = folder.path(); }
  std::filesystem::path answer() const { return folder.file("vizier.tsv"); }
};

std::string solarRow(double ra) { return nomadRow(ra, -5.0, 17.65, 17.0, 16.6); }

TEST(OddAnswers, BinaryBytesEndInAMessage) {
  std::mt19937 random(20261222);
  std::string bytes(1 << 20, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xff);
  LoadFixture f;
  writeFile(f.answer(), bytes);
  EXPECT_FALSE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                              f.state.folders, f.state.reuse, f.ui));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{noUsefulStarsText()});
  EXPECT_TRUE(f.state.catalogue.catalogStars.empty());
}

TEST(OddAnswers, MegabyteLinesAreSkippedAndTheOtherRowsParsed) {
  std::vector<std::string> rows = {solarRow(83.0)};
  rows.push_back(std::string(1 << 20, 'x'));  // no TAB at all
  std::string manyFields;
  while (manyFields.size() < (1u << 20)) manyFields += "17.0\t";
  rows.push_back(manyFields);                        // half a million fields
  rows.push_back("'" + std::string(1 << 20, '\t'));  // an unmatched quote over a megabyte of TABs
  rows.push_back(std::string(1 << 20, '\t'));        // nothing but TABs
  for (int i = 1; i < 20; ++i) rows.push_back(solarRow(83.0 + i * 0.01));
  LoadFixture f;
  writeFile(f.answer(), nomadAnswer(rows));
  ASSERT_TRUE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                             f.state.folders, f.state.reuse, f.ui));
  EXPECT_EQ(f.state.catalogue.catalogStars.size(), 20u);
  EXPECT_TRUE(f.ui.messages().empty());
}

// The resident set: now, and the peak since the last reset.
long statusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

bool resetPeakResidentSet() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

TEST(OddAnswers, AHundredMegabyteAnswerParsesInAFractionOfItsSize) {
  LoadFixture f;
  size_t size = 0;
  size_t rows = 0;
  {
    std::ofstream out(f.answer(), std::ios::binary);
    std::string header = nomadAnswer({});
    header.pop_back();  // without the empty last line
    out << header;
    size = header.size();
    std::string block;
    for (int i = 0; i < 1000; ++i) {
      block += i % 10 == 0 ? solarRow(80.0 + i * 0.001) : nomadRow(80.0 + i * 0.001, -5.0, 15.2, 14.9, 14.1);
      block += '\n';
    }
    while (size < 100u * 1024 * 1024) {
      out << block;
      size += block.size();
      rows += 1000;
    }
    out << '\n';
    size += 1;
  }
  ASSERT_TRUE(resetPeakResidentSet());
  long before = statusKilobytes("VmRSS");
  ASSERT_GT(before, 0);

  ASSERT_TRUE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                             f.state.folders, f.state.reuse, f.ui));
  long peakGrowth = statusKilobytes("VmHWM") - before;
  EXPECT_EQ(f.state.catalogue.catalogStars.size(), rows / 10);
  EXPECT_TRUE(f.state.scratch.workList.empty());
  // The answer is read line by line: what stays is the accepted stars (a few
  // megabytes here) and the reader's block, never the lines themselves.
  EXPECT_LT(peakGrowth * 1024.0, 0.2 * static_cast<double>(size))
      << "peak growth " << peakGrowth / 1024 << " MiB for " << size / (1024 * 1024) << " MiB";
  RecordProperty("peak_growth_mib", static_cast<int>(peakGrowth / 1024));
}

}  // namespace
}  // namespace vellumar
