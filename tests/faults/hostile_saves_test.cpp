// The program's saves met by an adversary, through vellumar-cli: links and
// devices swapped in and out at the settings file's name while it is saved,
// the star table saved onto links, folders at the calibrated images' names
// beside an older set, a user racing for the names of the fresh files,
// links planted at SExtractor's catalogues and the catalogue answer while a
// run works, and the leftovers of saves killed half way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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

const std::vector<std::string> limits = {"--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50"};

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool isFreshName(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

// A device node of this test's own in a scratch folder (never one in /dev):
// the same device as /dev/null. Nothing when the test may not make one.
bool makeNullNode(const fs::path& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

// What a folder entry is, to find it again after it was moved about.
struct Entry {
  fs::file_type type = fs::file_type::none;
  std::string linkTarget;
  bool operator==(const Entry&) const = default;
};

Entry entryOf(const fs::path& path) {
  Entry e;
  e.type = fs::symlink_status(path).type();
  if (e.type == fs::file_type::symlink) e.linkTarget = fs::read_symlink(path).string();
  return e;
}

// ------------------------------------------------------------ settings

// Swaps the settings file with the intruders, one after the other, each
// swap one atomic exchange of two names, until stopped: at any moment the
// settings file's name holds the file or one of them, and nothing is lost.
class Swapper {
 public:
  Swapper(fs::path folder, std::vector<std::string> intruders)
      : folder_(std::move(folder)), intruders_(std::move(intruders)) {
    thread_ = std::thread([this] {
      int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
      for (size_t i = 0; !stop_; ++i) {
        const std::string& other = intruders_[i % intruders_.size()];
        if (::renameat2(dir, "VellNOMAD.ini", dir, other.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
        // Tens of thousands of swaps a second, without holding the folder
        // so busy that the runs crawl.
        std::this_thread::sleep_for(std::chrono::microseconds(10));
      }
      ::close(dir);
    });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  long swaps() const { return swaps_; }

 private:
  fs::path folder_;
  std::vector<std::string> intruders_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

TEST(SettingsSwappedDuringTheSave, NothingButThePlainSettingsFileIsEverReplaced) {
  ScratchFolder folder, elsewhere;
  writeFile(folder.file("VellNOMAD.ini"), "[Vellumar]\nserverLoc=1\n");
  // Links and devices (and a link to another user's file) that take the
  // settings file's place, as someone sharing the folder might put them.
  std::vector<std::string> intruders = {"fifo", "link-to-fifo"};
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0644), 0);
  fs::create_symlink(folder.file("fifo"), folder.file("link-to-fifo"));
  if (makeNullNode(folder.file("node"))) {
    fs::create_symlink(folder.file("node"), folder.file("link-to-node"));
    writeFile(elsewhere.file("others.ini"), "[Vellumar]\n");
    ASSERT_EQ(::chown(elsewhere.file("others.ini").c_str(), 65534, 65534), 0);
    fs::create_symlink(elsewhere.file("others.ini"), folder.file("link-to-others"));
    intruders.insert(intruders.end(), {"node", "link-to-node", "link-to-others"});
  }
  // Each intruder by its inode, as the swaps move them from name to name.
  std::map<ino_t, Entry> before;
  for (const std::string& name : intruders) {
    struct stat info {};
    ASSERT_EQ(::lstat(folder.file(name).c_str(), &info), 0);
    before[info.st_ino] = entryOf(folder.file(name));
  }

  constexpr int runs = 500;
  constexpr int atOnce = 20;
  int saved = 0, leftAlone = 0;
  long swaps = 0;
  {
    Swapper swapper(folder.path(), intruders);
    for (int started = 0; started < runs; started += atOnce) {
      std::vector<std::unique_ptr<CliProcess>> batch;
      for (int i = 0; i < atOnce; ++i)
        batch.push_back(std::make_unique<CliProcess>(std::vector<std::string>{
            "--folder", folder.path().string(), "--set", "edMinMag=12", "--save-settings", "--json"}));
      for (auto& run : batch) {
        ASSERT_TRUE(run->waitFor(30s));
        ASSERT_EQ(run->exitStatus, 0) << run->errors;
        bool notSaved = false;
        for (const std::string& m : jsonMessages(run->output)) notSaved |= m.find("not saved") != std::string::npos;
        (notSaved ? leftAlone : saved) += 1;
      }
    }
    swaps = swapper.swaps();
  }

  // Every entry is an intruder, untouched, or a settings file. (A swap that
  // falls between the program's exchange and its check may leave its new
  // settings file at an intruder's name and the intruder at the fresh name:
  // moved about by the swaps, never replaced.)
  int replaced = 0, plainFiles = 0;
  std::map<ino_t, Entry> after;
  for (const std::string& name : entriesOf(folder.path())) {
    struct stat info {};
    ASSERT_EQ(::lstat(folder.file(name).c_str(), &info), 0);
    if (before.count(info.st_ino)) {
      after[info.st_ino] = entryOf(folder.file(name));
    } else if (S_ISREG(info.st_mode)) {
      ++plainFiles;
      EXPECT_EQ(readFile(folder.file(name)).find("[Vellumar]\n"), 0u) << name;
    } else {
      ADD_FAILURE() << "an entry of unknown origin: " << name;
    }
  }
  for (const auto& [inode, entry] : before)
    if (!after.count(inode) || !(after[inode] == entry)) ++replaced;
  std::cout << "[ race     ] " << runs << " saves while the settings file was swapped " << swaps << " times with "
            << intruders.size() << " links and devices: " << saved << " saved, " << leftAlone
            << " left alone, " << replaced << " of them replaced\n";
  RecordProperty("replaced", replaced);
  EXPECT_EQ(replaced, 0);
  EXPECT_GE(plainFiles, 1) << "the settings file";
  EXPECT_EQ(readFile(elsewhere.file("others.ini")), "[Vellumar]\n");
  EXPECT_GT(saved, 0);
}

// A dotfiles link: the user's own link to the user's own file is followed,
// the link kept and the file it leads to written.
TEST(SettingsThroughALink, OfTheUsersOwnIsFollowedAndKept) {
  ScratchFolder folder, dotfiles;
  writeFile(dotfiles.file("vellumar.ini"), "; mine\n[Vellumar]\nserverLoc=1\n");
  fs::create_symlink(dotfiles.file("vellumar.ini"), folder.file("VellNOMAD.ini"));
  CliProcess run({"--folder", folder.path().string(), "--set", "edMinMag=12", "--save-settings", "--json"});
  ASSERT_TRUE(run.waitFor(30s));
  EXPECT_EQ(jsonMessages(run.output), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_symlink(folder.file("VellNOMAD.ini")));
  std::string text = readFile(dotfiles.file("vellumar.ini"));
  EXPECT_EQ(text.rfind("; mine\n[Vellumar]\n", 0), 0u) << text;
  EXPECT_NE(text.find("MinMag=12\n"), std::string::npos) << text;
  EXPECT_EQ(entriesOf(dotfiles.path()), std::vector<std::string>{"vellumar.ini"});
}

// ---------------------------------------------------------- star table

TEST(StarTableOntoALink, ReplacesTheLinkNeverWhatItLeadsTo) {
  Scene scene(smallFieldOptions());
  ScratchFolder out, targets;
  writeFile(targets.file("notes.txt"), "the user's own notes");
  ASSERT_EQ(::mkfifo(targets.file("fifo").c_str(), 0644), 0);
  fs::path node = targets.file("node");
  if (!makeNullNode(node)) node = "/dev/null";
  const std::vector<std::pair<std::string, fs::path>> links = {
      {"to-a-file.csv", targets.file("notes.txt")}, {"to-a-fifo.csv", targets.file("fifo")}, {"to-a-device.csv", node}};
  std::vector<std::string> after;
  for (const auto& [name, target] : links) {
    fs::create_symlink(target, out.file(name));
    after.insert(after.end(), {"--answer", "yes", "--save-table", out.file(name).string()});
  }
  CliResult run = scene.calibrate(limits, after);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  for (const auto& [name, target] : links) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out.file(name)))) << name;
    EXPECT_EQ(readFile(out.file(name)).rfind("use,red_ratio,", 0), 0u) << name;
  }
  EXPECT_EQ(readFile(targets.file("notes.txt")), "the user's own notes");
  EXPECT_TRUE(fs::is_fifo(targets.file("fifo")));
  EXPECT_TRUE(fs::is_character_file(node));
}

// ---------------------------------------------------------- image sets

const char* const setNames[] = {"field_red_calibrated_rgb.fits", "field_red_calibrated_red.fits",
                                "field_red_calibrated_green.fits", "field_red_calibrated_blue.fits"};

// The set identifier in a calibrated file's history.
std::string setOf(const fs::path& file) {
  std::string bytes = readFile(file);
  size_t at = bytes.find("HISTORY Set ");
  return at == std::string::npos ? "" : bytes.substr(at + 12, 16);
}

TEST(CalibratedSet, AFolderAtAnyNameLeavesTheOlderSetAsItWas) {
  Scene scene(smallFieldOptions());
  ScratchFolder out, kept;
  CliResult first = scene.calibrate(limits, {"--save-calibrated", out.path().string()});
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  std::map<std::string, std::string> older;
  for (const char* name : setNames) older[name] = readFile(out.file(name));
  const std::string olderSet = setOf(out.file(setNames[0]));
  ASSERT_EQ(olderSet.size(), 16u);
  for (const char* name : setNames) EXPECT_EQ(setOf(out.file(name)), olderSet) << "one identifier in the set";

  for (const char* blocked : setNames) {
    SCOPED_TRACE(blocked);
    fs::rename(out.file(blocked), kept.file(blocked));
    fs::create_directories(out.file(blocked) / "inside");
    CliResult run = scene.calibrate(limits, {"--nomad", "--answer", "yes", "--save-calibrated", out.path().string()});
    EXPECT_EQ(run.exitStatus, 1) << "the save did not complete";
    std::vector<std::string> messages = jsonMessages(run.output);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Cannot write file \"" + out.file(blocked).string() + "\". Is a directory");
    for (const char* name : setNames)
      if (name != blocked) {
        EXPECT_EQ(readFile(out.file(name)), older[name]) << name << " was replaced";
      }
    EXPECT_TRUE(fs::is_directory(out.file(blocked) / "inside"));
    fs::remove_all(out.file(blocked));
    fs::rename(kept.file(blocked), out.file(blocked));
    EXPECT_EQ(entriesOf(out.path()).size(), 4u) << "no fresh file left behind";
  }

  // A complete save: a new identifier, the same in all four.
  CliResult again = scene.calibrate(limits, {"--answer", "yes", "--save-calibrated", out.path().string()});
  ASSERT_EQ(again.exitStatus, 0);
  const std::string newer = setOf(out.file(setNames[0]));
  EXPECT_NE(newer, olderSet);
  for (const char* name : setNames) EXPECT_EQ(setOf(out.file(name)), newer);
}

// A user sharing the output folder who tries, as fast as they can, to put a
// link (to a file of theirs that does not exist yet) at every fresh name the
// save uses: the program never writes through one, and never leaves a link
// at a file's final name.
TEST(CalibratedSet, AUserRacingForTheFreshNamesNeverGetsAFileWrittenThrough) {
  Scene scene(smallFieldOptions());
  ScratchFolder out, theirs;
  constexpr int saves = 30;
  std::vector<std::string> after;
  for (int i = 0; i < saves; ++i) after.insert(after.end(), {"--answer", "yes", "--save-calibrated", out.path().string()});
  std::atomic<bool> stop{false};
  std::atomic<long> planted{0};
  std::thread racer([&] {
    long n = 0;
    while (!stop) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(out.path(), ec)) {
        std::string name = entry.path().filename().string();
        if (!isFreshName(name)) continue;
        fs::path stolen = theirs.file("stolen-" + std::to_string(n++));
        if (::symlink(stolen.c_str(), entry.path().c_str()) == 0) ++planted;
      }
    }
  });
  CliResult run = scene.calibrate(limits, after);
  stop = true;
  racer.join();
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  int savedMessages = 0;
  for (const std::string& m : jsonMessages(run.output)) savedMessages += m.rfind("The calibrated images are saved", 0) == 0;
  EXPECT_EQ(savedMessages, saves);
  std::cout << "[ race     ] " << saves << " saves of 4 files; the racing user planted " << planted
            << " links (after each file had left its fresh name) and got "
            << std::distance(fs::directory_iterator(theirs.path()), fs::directory_iterator{}) << " files written\n";
  EXPECT_TRUE(fs::is_empty(theirs.path())) << "written through a link";
  for (const char* name : setNames) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out.file(name)))) << name;
}

void makeOlder(const fs::path& path, std::chrono::seconds age) {
  struct timeval times[2] = {};
  times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - static_cast<time_t>(age.count());
  ASSERT_EQ(::lutimes(path.c_str(), times), 0);
}

// Saves killed half way leave their fresh files; the next save removes its
// own once they are five minutes old, and nothing younger or not its own.
TEST(CalibratedSet, LeftoversOfKilledSavesGoOnceOld) {
  synthetic::FieldOptions options;  // 1600 x 1200: a save that takes a moment
  Scene scene(options);
  ScratchFolder out;
  int killed = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<std::string> args = {"--folder", scene.program.path().string()};
    for (const std::string& a : scene.files()) args.push_back(a);
    args.insert(args.end(), {"--calibrate", "--answer", "yes", "--save-calibrated", out.path().string(), "--json"});
    CliProcess save(args);
    auto until = std::chrono::steady_clock::now() + 60s;
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < until) {
      for (const std::string& name : entriesOf(out.path())) seen |= isFreshName(name);
      if (!seen) std::this_thread::sleep_for(1ms);
    }
    if (seen) {
      save.killNow();
      ++killed;
    } else {
      save.waitFor(60s);
    }
  }
  std::vector<std::string> leftovers;
  for (const std::string& name : entriesOf(out.path()))
    if (isFreshName(name)) leftovers.push_back(name);
  ASSERT_GT(killed, 0);
  ASSERT_FALSE(leftovers.empty()) << "the killed saves left nothing to remove";
  for (const std::string& name : leftovers) makeOlder(out.file(name), 10min);
  // A fresh file of a save in progress, and files that only look alike.
  const std::string young = std::string(setNames[1]) + ".tmp-99999-0123456789abcdef";
  const std::vector<std::string> notOurs = {std::string(setNames[1]) + ".tmp-mine",
                                            std::string(setNames[2]) + ".tmp-1-2.bak", "other.fits.tmp-1-2"};
  writeFile(out.file(young), "in progress");
  for (const std::string& name : notOurs) {
    writeFile(out.file(name), "keep");
    makeOlder(out.file(name), 10min);
  }

  CliResult run = scene.calibrate({}, {"--answer", "yes", "--save-calibrated", out.path().string()});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::cout << "[ leftover ] " << killed << " saves killed, " << leftovers.size() << " fresh files left behind\n";
  std::vector<std::string> expected(std::begin(setNames), std::end(setNames));
  expected.push_back(young);
  expected.insert(expected.end(), notOurs.begin(), notOurs.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesOf(out.path()), expected);
}

// ---------------------------------------------------- the run's own files

// Plants a link, to a file of a user's own, at each of the names as soon as
// nothing stands there (the program removed what was there), until stopped.
class Planter {
 public:
  Planter(fs::path folder, fs::path victims, std::vector<std::string> names)
      : folder_(std::move(folder)), victims_(std::move(victims)), names_(std::move(names)) {
    for (const std::string& name : names_) writeFile(victims_ / name, "the user's own " + name);
    thread_ = std::thread([this] {
      while (!stop_) {
        for (const std::string& name : names_) {
          if (::symlink((victims_ / name).c_str(), (folder_ / name).c_str()) == 0) ++planted_;
        }
      }
    });
  }
  ~Planter() { stop(); }
  void stop() {
    if (stop_.exchange(true)) return;
    thread_.join();
  }
  long planted() const { return planted_; }
  // The names whose file was written through its link.
  std::vector<std::string> writtenThrough() const {
    std::vector<std::string> written;
    for (const std::string& name : names_)
      if (readFile(victims_ / name) != "the user's own " + name) written.push_back(name);
    return written;
  }

 private:
  fs::path folder_, victims_;
  std::vector<std::string> names_;
  std::atomic<bool> stop_{false};
  std::atomic<long> planted_{0};
  std::thread thread_;
};

TEST(LinksPlantedWhileARunWorks, AtTheCataloguesNamesAreNeverWrittenThrough) {
  ScratchFolder images, program, victims;
  synthetic::SyntheticField field = synthetic::generateField(smallFieldOptions(), images.path());
  LoopbackHttpServer server;
  // The answer takes a moment, so the links are planted during the transfer.
  server.replySlowly(readFile(field.answer), 1024, 5ms);
  writeMirrorSettings(program.path(), server.mirrorAddress());
  Planter planter(program.path(), victims.path(), {"vizier.tsv", "r.txt", "g.txt", "b.txt", "seeing.txt"});
  std::vector<std::string> args = {"--folder", program.path().string(), "--method", "sextractor"};
  args.insert(args.end(), limits.begin(), limits.end());
  args.insert(args.end(), {"--red", field.red.string(), "--green", field.green.string(), "--blue",
                           field.blue.string(), "--wcs", field.wcs.string(), "--calibrate", "--json"});
  CliProcess run(args);
  ASSERT_TRUE(run.waitFor(120s));
  planter.stop();
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NEAR(jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor, 0.05 * field.expectedGreenFactor);
  std::cout << "[ planted  ] " << planter.planted() << " links planted; written through: "
            << planter.writtenThrough().size() << "\n";
  EXPECT_EQ(planter.writtenThrough(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellumar::testing
