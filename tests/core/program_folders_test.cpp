// Where the program keeps its files: beside a writable executable, in the
// user's XDG folders when the executable's folder is closed to the user, and
// the shipped files beside the executable or in the installed data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "core/program_folders.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::writeFile;

constexpr uid_t otherUser = 65534;  // nobody

struct Environment {
  std::map<std::string, std::string> values;
  EnvironmentLookup lookup() const {
    return [this](const char* name) -> const char* {
      auto found = values.find(name);
      return found == values.end() ? nullptr : found->second.c_str();
    };
  }
};

// A scratch tree another user may enter: bin/ (the executable's folder, owned
// by the test's user) and home/ (the other user's, writable by them).
class ProgramFoldersTest : public ::testing::Test {
 protected:
  ProgramFoldersTest() {
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(bin());
    fs::create_directories(home());
    if (geteuid() == 0) chownTree(home());
  }
  ~ProgramFoldersTest() override {
    std::error_code ec;
    fs::permissions(bin(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::path bin() const { return scratch.path() / "usr" / "bin"; }
  fs::path home() const { return scratch.path() / "home"; }
  static void chownTree(const fs::path& folder) {
    ASSERT_EQ(::chown(folder.c_str(), otherUser, otherUser), 0);
  }

  // findProgramFolders as seen by a user who cannot write bin/: run in a
  // child process that, as root, takes the other user's identity, or
  // otherwise finds bin/ without its write permission.
  ProgramFolders asUserWithoutWriteAccess(const Environment& environment) {
    if (geteuid() != 0) fs::permissions(bin(), fs::perms::owner_write, fs::perm_options::remove);
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeEnds[0]);
      if (geteuid() == 0 && (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0)) ::_exit(3);
      ProgramFolders found = findProgramFolders(bin(), "../share/vellumar", environment.lookup());
      std::string text = found.settings.string() + "\n" + found.work.string() + "\n" + found.shipped.string();
      ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
      ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ProgramFolders found;
    size_t first = text.find('\n'), second = text.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos) return found;
    found.settings = text.substr(0, first);
    found.work = text.substr(first + 1, second - first - 1);
    found.shipped = text.substr(second + 1);
    return found;
  }

  ScratchFolder scratch;
};

TEST_F(ProgramFoldersTest, AWritableExecutableFolderHoldsEverything) {
  writeFile(bin() / "default.sex", "# shipped\n");
  Environment environment{{{"HOME", home().string()}, {"XDG_CONFIG_HOME", (home() / "cfg").string()}}};
  ProgramFolders found = findProgramFolders(bin(), "../share/vellumar", environment.lookup());
  EXPECT_EQ(found.settings, bin());
  EXPECT_EQ(found.work, bin());
  EXPECT_EQ(found.shipped, bin());
  EXPECT_FALSE(fs::exists(home() / "cfg"));
}

// The per-user folders of a program whose folder the user cannot write, one
// environment a row.
struct UserFolderCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "~" stands for the home folder
  const char* settings;                            // relative to home, or "bin"
  const char* work;
};

void PrintTo(const UserFolderCase& c, std::ostream* out) { *out << c.name; }

class UserFolders : public ProgramFoldersTest, public ::testing::WithParamInterface<UserFolderCase> {};

TEST_P(UserFolders, AFolderClosedToTheUserSendsThemToTheirOwn) {
  const UserFolderCase& c = GetParam();
  Environment environment;
  for (const auto& [name, value] : c.environment)
    environment.values[name] = value.starts_with("~") ? home().string() + value.substr(1) : value;
  ProgramFolders found = asUserWithoutWriteAccess(environment);
  auto expected = [&](const std::string& where) { return where == "bin" ? bin() : home() / where; };
  EXPECT_EQ(found.settings, expected(c.settings));
  EXPECT_EQ(found.work, expected(c.work));
  for (const fs::path& folder : {found.settings, found.work}) {
    if (folder == bin()) continue;
    // Made for the user alone.
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(fs::directory_iterator(bin()), fs::directory_iterator()) << "nothing is written beside the program";
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserFolders,
    ::testing::Values(
        UserFolderCase{"XdgFolders",
                       {{"HOME", "~"}, {"XDG_CONFIG_HOME", "~/cfg"}, {"XDG_CACHE_HOME", "~/cch"}},
                       "cfg/vellumar", "cch/vellumar"},
        UserFolderCase{"HomeDefaults", {{"HOME", "~"}}, ".config/vellumar", ".cache/vellumar"},
        UserFolderCase{"RelativeXdgFoldersAreIgnored",
                       {{"HOME", "~"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_CACHE_HOME", ""}},
                       ".config/vellumar", ".cache/vellumar"},
        UserFolderCase{"NoHomeAndNoXdgStaysBesideTheProgram", {}, "bin", "bin"},
        UserFolderCase{"AFolderThatCannotBeMadeStaysBesideTheProgram",
                       {{"HOME", "~"}, {"XDG_CONFIG_HOME", "/proc/vellumar-none"}, {"XDG_CACHE_HOME", "~/cch"}},
                       "bin", "cch/vellumar"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramFoldersTest, AnExistingUserFolderIsTakenAsItIs) {
  fs::path config = home() / "cfg" / "vellumar";
  fs::create_directories(config);
  writeFile(config / "VellNOMAD.ini", "[Vellumar]\nserverLoc=4\n");
  if (geteuid() == 0) {
    for (const fs::path& p : {home() / "cfg", config, config / "VellNOMAD.ini"}) chownTree(p);
  }
  ProgramFolders found = asUserWithoutWriteAccess({{{"HOME", home().string()}, {"XDG_CONFIG_HOME", (home() / "cfg").string()}}});
  EXPECT_EQ(found.settings, config);
  EXPECT_EQ(testing::readFile(config / "VellNOMAD.ini"), "[Vellumar]\nserverLoc=4\n");
}

TEST_F(ProgramFoldersTest, ShippedFilesBesideTheExecutableOrInTheInstalledDataFolder) {
  Environment none;
  // Installed: nothing beside the executable, the data folder under the prefix.
  fs::create_directories(scratch.path() / "usr" / "share" / "vellumar");
  EXPECT_EQ(findProgramFolders(bin(), "../share/vellumar", none.lookup()).shipped,
            scratch.path() / "usr" / "share" / "vellumar");
  // A build tree or an unpacked copy: the configuration beside the executable wins.
  writeFile(bin() / "default.sex", "# shipped\n");
  EXPECT_EQ(findProgramFolders(bin(), "../share/vellumar", none.lookup()).shipped, bin());
  // Neither: the executable's folder, where the runs report what is missing.
  fs::remove(bin() / "default.sex");
  fs::remove_all(scratch.path() / "usr" / "share");
  EXPECT_EQ(findProgramFolders(bin(), "../share/vellumar", none.lookup()).shipped, bin());
}

}  // namespace
}  // namespace vellumar
