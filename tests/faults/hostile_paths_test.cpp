// Hostile files and paths, met as a user meets them through vellumar-cli:
// an image path swapped for a named pipe again and again while runs choose
// and load it, links planted at the names of the program's own files, an
// image saved again between choosing it and calibrating, and paths whose
// bytes are no UTF-8 in the JSON report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_harness.h"
#include "cli_process.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> calibrateArguments(const fs::path& program, const std::string& red,
                                            const std::string& green, const std::string& blue,
                                            const std::string& wcs) {
  return {"--folder", program.string(), "--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50",
          "--red", red, "--green", green, "--blue", blue, "--wcs", wcs, "--calibrate", "--json"};
}

// ---------------------------------------------------------------- race

// Swaps the file at `path` between the image and a named pipe as fast as it
// can, each swap one atomic rename, until stopped.
class PipeSwapper {
 public:
  PipeSwapper(fs::path path, fs::path image) : path_(std::move(path)), image_(std::move(image)) {
    thread_ = std::thread([this] {
      fs::path staged = path_;
      staged += ".staged";
      while (!stop_) {
        bool pipe = (swaps_ % 2) == 1;
        if (pipe) {
          if (::mkfifo(staged.c_str(), 0644) != 0) continue;
        } else if (::link(image_.c_str(), staged.c_str()) != 0) {
          continue;
        }
        if (::rename(staged.c_str(), path_.c_str()) == 0) ++swaps_;
      }
    });
  }
  ~PipeSwapper() {
    stop_ = true;
    thread_.join();
  }
  long swaps() const { return swaps_; }

 private:
  fs::path path_, image_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

TEST(ImagePathSwappedForAPipe, NeverHoldsARunAndEveryRunEndsWithItsReport) {
  ScratchFolder images;
  synthetic::SyntheticField field = synthetic::generateField(smallFieldOptions(), images.path());
  LoopbackHttpServer server;
  server.reply(readFile(field.answer));
  fs::path swapped = images.file("swapped_red.fit");
  fs::copy_file(field.red, swapped);

  constexpr int runs = 450;
  constexpr int atOnce = 4;
  int hung = 0, calibrated = 0, refused = 0, unexplained = 0;
  {
    PipeSwapper swapper(swapped, field.red);
    for (int started = 0; started < runs; started += atOnce) {
      std::vector<std::unique_ptr<ScratchFolder>> folders;
      std::vector<std::unique_ptr<CliProcess>> batch;
      for (int i = 0; i < atOnce; ++i) {
        folders.push_back(std::make_unique<ScratchFolder>());
        writeMirrorSettings(folders.back()->path(), server.mirrorAddress());
        batch.push_back(std::make_unique<CliProcess>(calibrateArguments(
            folders.back()->path(), swapped.string(), field.green.string(), field.blue.string(), field.wcs.string())));
      }
      for (auto& run : batch) {
        if (!run->waitFor(60s)) {
          ++hung;
          continue;
        }
        if (run->exitStatus == 0) {
          ++calibrated;
        } else if (!jsonMessages(run->output).empty()) {
          ++refused;  // the pipe met at choosing or at loading, with its message
        } else {
          ++unexplained;
          ADD_FAILURE() << "exit " << run->exitStatus << " without a message:\n" << run->output << run->errors;
        }
      }
    }
    std::cout << "[ race     ] " << calibrated + refused + hung + unexplained << " runs while the red image was swapped for a pipe " << swapper.swaps()
              << " times: " << calibrated << " calibrated, " << refused << " refused with a message, " << hung
              << " hung\n";
  }
  RecordProperty("hung", hung);
  RecordProperty("calibrated", calibrated);
  RecordProperty("refused", refused);
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(unexplained, 0);
}

// --------------------------------------------------------------- planted

struct PlantedRow {
  const char* name;
  const char* method;
  bool pixInsight;     // PixInsight floating-point data: the scaled copies
  bool blankInPath;    // the images' folder has a blank: SExtractor's copies
  std::vector<const char*> names;  // links planted in the program folder
  bool dangling;       // the links point at files that do not exist yet
};

std::ostream& operator<<(std::ostream& out, const PlantedRow& row) { return out << row.name; }

class PlantedLink : public ::testing::TestWithParam<PlantedRow> {};

TEST_P(PlantedLink, IsReplacedNeverWrittenThrough) {
  const PlantedRow& row = GetParam();
  ScratchFolder root, program, victim;
  synthetic::FieldOptions options = smallFieldOptions();
  options.pixInsight = row.pixInsight;
  if (row.pixInsight) {
    options.format = synthetic::PixelFormat::Float32;
    options.plateSolution = synthetic::PlateSolution::CdMatrix;
  }
  fs::path images = root.path() / (row.blankInPath ? "my images" : "images");
  synthetic::SyntheticField field = synthetic::generateField(options, images);
  LoopbackHttpServer server;
  server.reply(readFile(field.answer));
  writeMirrorSettings(program.path(), server.mirrorAddress());

  // A user's files, each the target of a link at one of the program's names.
  std::vector<fs::path> targets;
  for (const char* name : row.names) {
    targets.push_back(victim.file(std::string("precious_") + name));
    if (!row.dangling) writeFile(targets.back(), std::string("the user's own ") + name);
    fs::create_symlink(targets.back(), program.file(name));
  }

  std::vector<std::string> args = calibrateArguments(program.path(), field.red.string(), field.green.string(),
                                                     field.blue.string(), field.wcs.string());
  args.insert(args.begin() + 2, {"--method", row.method});
  CliProcess run(args);
  ASSERT_TRUE(run.waitFor(120s));
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NEAR(jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor, 0.05 * field.expectedGreenFactor);

  for (size_t i = 0; i < targets.size(); ++i) {
    if (row.dangling) {
      EXPECT_FALSE(fs::exists(targets[i])) << "created through the link: " << targets[i];
    } else {
      EXPECT_EQ(readFile(targets[i]), std::string("the user's own ") + row.names[i]);
    }
  }
  for (const auto& entry : fs::directory_iterator(victim.path()))
    EXPECT_NE(entry.path().filename().string().find("precious_"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLink,
    ::testing::Values(
        PlantedRow{"SExtractorsCopiesOfPathsWithABlank", "sextractor", false, true,
                   {"wcs_temp_vell.FIT", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT"}, false},
        PlantedRow{"ThePixInsightScaledCopies", "classic", true, false,
                   {"red_temp_Vell.FIT", "green_temp_Vell.FIT", "blue_temp_Vell.FIT"}, false},
        PlantedRow{"DanglingLinksAtEveryCopysName", "sextractor", false, true,
                   {"vizier.tsv", "wcs_temp_vell.FIT", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT",
                    "bFlux_temp_vell.FIT"},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- changed

struct ChangedRow {
  const char* name;
  synthetic::PixelFormat savedAs;  // the red image saved again in this format
};

std::ostream& operator<<(std::ostream& out, const ChangedRow& row) { return out << row.name; }

class ImageSavedAgain : public ::testing::TestWithParam<ChangedRow> {};

// The first run is under way (its download is slow) when the red image is
// saved again: it refuses the file at loading; the second refuses it at its
// start. Neither shows factors of the new file read the old way.
TEST_P(ImageSavedAgain, BetweenChoosingAndCalibratingIsRefused) {
  ScratchFolder images, again, program;
  synthetic::SyntheticField field = synthetic::generateField(smallFieldOptions(), images.path());
  synthetic::FieldOptions resaved = smallFieldOptions();
  resaved.format = GetParam().savedAs;
  resaved.seed = 5;
  synthetic::SyntheticField other = synthetic::generateField(resaved, again.path());
  LoopbackHttpServer server;
  server.replyInPieces(readFile(field.answer), {1}, 1500ms);
  writeMirrorSettings(program.path(), server.mirrorAddress());

  std::vector<std::string> args = calibrateArguments(program.path(), field.red.string(), field.green.string(),
                                                     field.blue.string(), field.wcs.string());
  args.insert(args.end() - 1, "--calibrate");
  CliProcess run(args);
  for (int i = 0; i < 500 && server.requestCount() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.requestCount(), 1u);
  // Saved as an editor saves: a new file renamed over the old one.
  fs::path staged = field.red;
  staged += ".new";
  fs::copy_file(other.red, staged);
  fs::rename(staged, field.red);
  ASSERT_TRUE(run.waitFor(120s));

  const std::string changed = "The Red image \"" + field.red.string() +
                              "\" has changed since it was chosen.\nDouble-click its field and choose it again.";
  EXPECT_EQ(run.exitStatus, 1);
  std::vector<std::string> messages = jsonMessages(run.output);
  ASSERT_EQ(messages.size(), 2u) << run.output;
  EXPECT_EQ(messages[0].rfind(changed + "... in function loadAllImageData", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1], changed);
  EXPECT_EQ(jsonControlText(run.output, "gFact"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Saves, ImageSavedAgain,
    ::testing::Values(ChangedRow{"InAnotherPixelFormat", synthetic::PixelFormat::Float32},
                      ChangedRow{"InTheSameFormatWithOtherPixels", synthetic::PixelFormat::Unsigned16}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ JSON

// The JSON report decoded by a strict reader: Python's json over a strict
// UTF-8 decoding of the bytes. Prints each wanted control's text as hex.
std::vector<std::string> strictlyDecodedTexts(const std::string& json, const std::vector<std::string>& controls,
                                              const fs::path& scratch) {
  writeFile(scratch / "report.json", json);
  std::string script =
      "import json, sys\n"
      "report = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8', 'strict'))\n"
      "for name in sys.argv[2:]:\n"
      "    print(report['controls'][name]['text'].encode('utf-8').hex())\n"
      "for message in report['messages']:\n"
      "    print(message.encode('utf-8').hex())\n";
  writeFile(scratch / "decode.py", script);
  std::string command = "/usr/bin/python3 " + (scratch / "decode.py").string() + " " +
                        (scratch / "report.json").string();
  for (const std::string& c : controls) command += " " + c;
  command += " 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  std::string line;
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(::pclose(pipe), 0) << (lines.empty() ? "" : lines.back());
  return lines;
}

std::string hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

TEST(JsonReport, IsValidUtf8WhateverTheBytesOfThePaths) {
  ScratchFolder root, program, scratch;
  // Folder names that are no UTF-8: a Latin-1 letter, an overlong form, a
  // surrogate, a cut sequence; and one that is (a four-byte character).
  struct Case {
    std::string folder;  // as bytes on disk
    std::string shown;   // as the strict reader decodes it, in UTF-8
  };
  const std::vector<Case> cases = {
      {"caf\xe9", "caf\xc3\xa9"},
      {"\xc0\x80overlong", "\xc3\x80\xc2\x80overlong"},
      {"\xed\xa0\x80surrogate", "\xc3\xad\xc2\xa0\xc2\x80surrogate"},
      {"cut\xe2\x82", "cut\xc3\xa2\xc2\x82"},
      {"smile\xf0\x9f\x98\x80", "smile\xf0\x9f\x98\x80"},
  };
  synthetic::SyntheticField field = synthetic::generateField(smallFieldOptions(), root.path() / "plain");
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    fs::create_directory(root.path() / c.folder);
    paths.push_back((root.path() / c.folder / "image.fit").string());
  }
  fs::copy_file(field.red, paths[0]);
  fs::copy_file(field.green, paths[1]);
  fs::copy_file(field.blue, paths[2]);
  fs::copy_file(field.wcs, paths[3]);
  LoopbackHttpServer server;
  server.reply(readFile(field.answer));
  writeMirrorSettings(program.path(), server.mirrorAddress());

  // The fifth folder holds no image: its path comes back in a message (the
  // green field is then chosen again).
  std::vector<std::string> args = calibrateArguments(program.path(), paths[0], paths[1], paths[2], paths[3]);
  args.insert(args.begin() + 2, {"--green", paths[4]});
  CliProcess run(args);
  ASSERT_TRUE(run.waitFor(120s));
  EXPECT_NE(run.output.find("caf\\u00e9"), std::string::npos);

  std::vector<std::string> decoded =
      strictlyDecodedTexts(run.output, {"Edit1", "Edit2", "Edit3", "Edit5"}, scratch.path());
  ASSERT_GE(decoded.size(), 4u);
  const char* const fields[] = {"Edit1", "Edit2", "Edit3", "Edit5"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(decoded[i], hex((root.path() / cases[i].shown / "image.fit").string())) << fields[i];
  std::string shownMissing = (root.path() / cases[4].shown / "image.fit").string();
  bool messageNamesIt = false;
  for (size_t i = 4; i < decoded.size(); ++i) messageNamesIt |= decoded[i].find(hex(shownMissing)) != std::string::npos;
  EXPECT_TRUE(messageNamesIt) << "no message names " << shownMissing;
}

}  // namespace
}  // namespace vellumar::testing
