// Hostile settings files, met as a user meets them: vellumar-cli starting
// and closing (with --save-settings) over a program folder whose
// "VellNOMAD.ini" is a flood of blank lines, a named pipe, a device, a file
// the user may not write, or lies among the fresh files of killed saves.
// Each row ends within its bound, shows why the file is left as it is, and
// leaves it exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_harness.h"
#include "cli_process.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int nobody = 65534;

std::vector<std::string> startAndSave(const fs::path& folder) {
  return {"--folder", folder.string(), "--set", "edMinMag=12", "--save-settings", "--json"};
}

// What a path is, link or not, to tell afterwards that it is unchanged.
struct Looks {
  fs::file_type type = fs::file_type::none;
  std::string linkTarget;
  uintmax_t size = 0;
  int64_t modified = 0;
  unsigned mode = 0;
  uid_t owner = 0;
  bool operator==(const Looks&) const = default;
};

Looks looksOf(const fs::path& path) {
  Looks looks;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return looks;
  looks.type = fs::symlink_status(path).type();
  if (looks.type == fs::file_type::symlink) looks.linkTarget = fs::read_symlink(path).string();
  looks.size = static_cast<uintmax_t>(info.st_size);
  looks.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  looks.mode = info.st_mode & 07777;
  looks.owner = info.st_uid;
  return looks;
}

// A file of `bytes` line feeds, written in blocks.
void writeBlankLines(const fs::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\n');
  for (size_t left = bytes; left > 0;) {
    size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

// ------------------------------------------------------------------ floods

struct FloodRow {
  const char* name;
  size_t bytes;
  bool read;             // within the bound: read
  bool written;          // and written back, still within it
  long allowedGrowthKb;  // over a normal settings file's run
};

std::ostream& operator<<(std::ostream& out, const FloodRow& row) { return out << row.name; }

class SettingsFlood : public ::testing::TestWithParam<FloodRow> {};

TEST_P(SettingsFlood, CostsMemoryInProportionAndPastTheBoundIsLeftAlone) {
  const FloodRow& row = GetParam();
  ScratchFolder normal, flooded;
  writeFile(normal.file("VellNOMAD.ini"), "[Vellumar]\ncalibrationMethod=1\n");
  writeBlankLines(flooded.file("VellNOMAD.ini"), row.bytes);
  Looks before = looksOf(flooded.file("VellNOMAD.ini"));

  CliProcess baseline(startAndSave(normal.path()));
  ASSERT_TRUE(baseline.waitFor(60s));
  CliProcess run(startAndSave(flooded.path()));
  ASSERT_TRUE(run.waitFor(60s)) << "start-up hung";
  long growth = run.peakKb - baseline.peakKb;
  std::cout << "[ memory   ] " << row.name << ": peak " << run.peakKb << " kB (" << growth
            << " kB over a normal settings file) in " << run.seconds << " s\n";
  RecordProperty("peak_growth_kb", std::to_string(growth));
  RecordProperty("seconds", std::to_string(run.seconds));
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_LE(growth, row.allowedGrowthKb);
  EXPECT_LE(run.seconds, 20.0);

  std::string path = flooded.file("VellNOMAD.ini").string();
  if (row.read && !row.written) {
    // Read, but its keys would take it past the bound, where the next start
    // could not read it: left as it is.
    EXPECT_EQ(jsonMessages(run.output),
              std::vector<std::string>{"The settings file \"" + path +
                                       "\" would be larger than 1 MB: the settings are not saved, and the file is "
                                       "left as it is."});
    EXPECT_EQ(looksOf(path), before);
  } else if (row.read) {
    EXPECT_TRUE(jsonMessages(run.output).empty()) << run.output;
    // Written back: the blank lines as they were, then the section.
    std::string text = readFile(path);
    EXPECT_EQ(text.find_first_not_of('\n'), row.bytes);
    EXPECT_EQ(text.compare(row.bytes, 11, "[Vellumar]\n"), 0);
    EXPECT_NE(text.find("MinMag=12\n"), std::string::npos);
  } else {
    EXPECT_EQ(jsonMessages(run.output),
              (std::vector<std::string>{
                  "The settings file \"" + path + "\" is larger than 1 MB: Vellumar does not read it and leaves it as it is.",
                  "The settings file \"" + path + "\" is larger than 1 MB: the settings are not saved, and the file is left as it is."}));
    EXPECT_EQ(looksOf(path), before);
    // The file was ignored as a whole: the start values hold.
    EXPECT_EQ(jsonStateValue(run.output, "calibrationMethod"), "1");
    EXPECT_EQ(jsonStateValue(run.output, "serverLoc"), "1");
  }
}

INSTANTIATE_TEST_SUITE_P(
    BlankLines, SettingsFlood,
    ::testing::Values(
        // A million blank lines, within the bound with room for the keys:
        // read in a few bytes a line and written back.
        FloodRow{"AMegabyteLessTheKeys", (1u << 20) - 4096, true, true, 40 * 1024},
        // Just within the bound: read, but the keys would take it past.
        FloodRow{"OneByteLessThanAMegabyte", (1u << 20) - 1, true, false, 40 * 1024},
        FloodRow{"EightMegabytes", 8u << 20, false, false, 8 * 1024},
        FloodRow{"ThirtyTwoMegabytes", 32u << 20, false, false, 8 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ not a file

struct SpecialRow {
  const char* name;
  std::function<void(const fs::path&)> make;  // makes the settings file at the path
};

std::ostream& operator<<(std::ostream& out, const SpecialRow& row) { return out << row.name; }

class SettingsNotAFile : public ::testing::TestWithParam<SpecialRow> {};

TEST_P(SettingsNotAFile, IsNeitherWaitedOnNorReadNorReplaced) {
  ScratchFolder folder;
  fs::path settings = folder.file("VellNOMAD.ini");
  GetParam().make(settings);
  Looks before = looksOf(settings);

  CliProcess run(startAndSave(folder.path()));
  ASSERT_TRUE(run.waitFor(20s)) << "start-up or close hung";
  std::cout << "[ elapsed  ] " << GetParam().name << ": " << run.seconds << " s\n";
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_LE(run.seconds, 10.0);
  std::string path = settings.string();
  EXPECT_EQ(jsonMessages(run.output),
            (std::vector<std::string>{
                "The settings file \"" + path + "\" is not a plain file: Vellumar does not read it and leaves it as it is.",
                "The settings file \"" + path + "\" is not a plain file: the settings are not saved, and the file is left as it is."}));
  EXPECT_EQ(jsonStateValue(run.output, "calibrationMethod"), "1");
  EXPECT_EQ(looksOf(settings), before);
}

// A link to a device. Run by root, the device is a node of its own beside
// the link (the same device as the system's): a program that wrongly wrote
// through the link would replace that node, never the system's /dev/zero or
// /dev/null. Anyone else may not replace the system's, and links to them.
std::function<void(const fs::path&)> linkToDevice(const char* name, unsigned minor) {
  return [name, minor](const fs::path& settings) {
    fs::path device = fs::path("/dev") / name;
    if (::geteuid() == 0) {
      device = settings.parent_path() / (std::string("private_") + name);
      ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, minor)), 0) << device;
    }
    fs::create_symlink(device, settings);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsNotAFile,
    ::testing::Values(SpecialRow{"ANamedPipeNobodyWritesTo",
                                 [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
                      SpecialRow{"ALinkToAnEndlessDevice", linkToDevice("zero", 5)},
                      SpecialRow{"ALinkToADevice", linkToDevice("null", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- may not be written

struct ForbiddenRow {
  const char* name;
  unsigned mode;
  bool anotherUsersFile;  // the file root's, the program run as nobody
};

std::ostream& operator<<(std::ostream& out, const ForbiddenRow& row) { return out << row.name; }

class SettingsNotWritable : public ::testing::TestWithParam<ForbiddenRow> {};

TEST_P(SettingsNotWritable, IsLeftAsItIsWithAMessageAtClose) {
  const ForbiddenRow& row = GetParam();
  if (row.anotherUsersFile && ::geteuid() != 0)
    GTEST_SKIP() << "a file of another user can only be made by root";
  ScratchFolder folder;
  // A folder the user may write (a shared one, for the other user's file).
  fs::permissions(folder.path(), fs::perms::all);
  fs::path settings = folder.file("VellNOMAD.ini");
  writeFile(settings, "[Vellumar]\ncalibrationMethod=2\nMinMag2=15\n");
  ASSERT_EQ(::chmod(settings.c_str(), row.mode), 0);
  Looks before = looksOf(settings);

  CliProcess run(startAndSave(folder.path()), row.anotherUsersFile ? nobody : -1);
  ASSERT_TRUE(run.waitFor(30s));
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // Read as usual: the stored method is in force.
  EXPECT_EQ(jsonStateValue(run.output, "calibrationMethod"), "2");
  EXPECT_EQ(jsonMessages(run.output),
            std::vector<std::string>{"The settings file \"" + settings.string() +
                                     "\" may not be written: the settings are not saved, and the file is left as it is."});
  EXPECT_EQ(looksOf(settings), before);
  EXPECT_EQ(readFile(settings), "[Vellumar]\ncalibrationMethod=2\nMinMag2=15\n");
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename(), "VellNOMAD.ini") << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Owners, SettingsNotWritable,
                         ::testing::Values(ForbiddenRow{"ReadOnlyForItsOwner", 0444, false},
                                           ForbiddenRow{"AnotherUsersFileInASharedFolder", 0644, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// -------------------------------------------------------------- leftovers

void makeOlder(const fs::path& path, std::chrono::seconds age) {
  struct timeval times[2] = {};
  times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - static_cast<time_t>(age.count());
  ASSERT_EQ(::lutimes(path.c_str(), times), 0);
}

TEST(SettingsLeftovers, FreshFilesOfKilledSavesGoOnceOldAtStartUpAndAfterASave) {
  ScratchFolder folder;
  fs::path settings = folder.file("VellNOMAD.ini");
  writeFile(settings, "[Vellumar]\n");
  // 126 files of saves killed half way, 1.15 MB each (sparse), an hour old;
  // two of a save in progress; and files that only look alike.
  std::vector<fs::path> old, fresh;
  for (int i = 0; i < 126; ++i) {
    old.push_back(folder.file("VellNOMAD.ini.tmp-" + std::to_string(4000 + i) + "-0"));
    writeFile(old.back(), "[Vellumar]\n");
    fs::resize_file(old.back(), 1150 * 1024);
    makeOlder(old.back(), 1h);
  }
  for (int i = 0; i < 2; ++i) {
    fresh.push_back(folder.file("VellNOMAD.ini.tmp-" + std::to_string(9000 + i) + "-3"));
    writeFile(fresh.back(), "[Vellumar]\n");
  }
  const std::vector<std::string> notOurs = {"VellNOMAD.ini.tmp-mine", "VellNOMAD.ini.tmp-1-2.bak",
                                            "VellNOMAD.ini.bak", "other.ini.tmp-1-2"};
  for (const std::string& name : notOurs) {
    writeFile(folder.file(name), "keep");
    makeOlder(folder.file(name), 1h);
  }
  auto count = [&](const std::vector<fs::path>& files) {
    return std::count_if(files.begin(), files.end(), [](const fs::path& p) { return fs::exists(p); });
  };

  CliProcess look(std::vector<std::string>{"--folder", folder.path().string(), "--json"});
  ASSERT_TRUE(look.waitFor(30s));
  ASSERT_EQ(look.exitStatus, 0);
  std::cout << "[ leftover ] start-up: " << count(old) << " of 126 old and " << count(fresh)
            << " of 2 fresh files remain\n";
  EXPECT_EQ(count(old), 0);
  EXPECT_EQ(count(fresh), 2);

  for (const fs::path& p : fresh) makeOlder(p, 10min);
  CliProcess save(startAndSave(folder.path()));
  ASSERT_TRUE(save.waitFor(30s));
  ASSERT_EQ(save.exitStatus, 0);
  EXPECT_EQ(count(fresh), 0);
  EXPECT_NE(readFile(settings).find("MinMag=12\n"), std::string::npos);
  std::vector<std::string> remaining;
  for (const auto& entry : fs::directory_iterator(folder.path())) remaining.push_back(entry.path().filename());
  std::sort(remaining.begin(), remaining.end());
  std::vector<std::string> expected = notOurs;
  expected.push_back("VellNOMAD.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(remaining, expected);
}

}  // namespace
}  // namespace vellumar::testing
