#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/errors.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

// One file read by several lookups, one row per rule of the reader.
struct ReadCase {
  const char* name;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

const char* const readFixture =
    "; written by hand\n"
    "top=outside any section\n"
    "[Other]\n"
    "GridSize=7\n"
    "[Vellumar]\n"
    "  GridSize =  12  \n"
    "GridSize=14\n"
    "; MinMag=13\n"
    "# MaxMag=20\n"
    "empty=\n"
    "=nameless\n"
    "not a key line\n"
    "lastPath=/data/m 31/\n"
    "[vellumar]\n"
    "late=second section of the same name\n";

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class IniFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, FindsTheValueByTheRules) {
  IniFile file = IniFile::parse(readFixture);
  EXPECT_EQ(file.value(GetParam().section, GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IniFileRead,
    ::testing::Values(
        ReadCase{"BlanksAroundNameAndValueAreNotPartOfThem", "Vellumar", "GridSize", "12"},
        ReadCase{"SectionAndKeyIgnoreLetterCase", "VELLUMAR", "gridsize", "12"},
        ReadCase{"SameKeyInAnotherSectionIsSeparate", "Other", "GridSize", "7"},
        ReadCase{"SemicolonCommentIsNoKey", "Vellumar", "MinMag", std::nullopt},
        ReadCase{"HashCommentIsNoKey", "Vellumar", "MaxMag", std::nullopt},
        ReadCase{"EmptyValueIsPresent", "Vellumar", "empty", ""},
        ReadCase{"BlanksInsideTheValueStay", "Vellumar", "lastPath", "/data/m 31/"},
        ReadCase{"LinesBeforeTheFirstSectionBelongToNone", "Vellumar", "top", std::nullopt},
        ReadCase{"OnlyTheFirstOfTwoEqualSectionsIsRead", "Vellumar", "late", std::nullopt},
        ReadCase{"MissingSection", "Nowhere", "GridSize", std::nullopt},
        ReadCase{"MissingKey", "Vellumar", "serverLoc", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileRead, ReadStringFallsBackOnlyWhenAbsent) {
  IniFile file = IniFile::parse("[Vellumar]\nMinMag=\nMaxMag=18\n");
  EXPECT_EQ(file.readString("Vellumar", "MaxMag", "ERROR"), "18");
  EXPECT_EQ(file.readString("Vellumar", "MinMag", "ERROR"), "");
  EXPECT_EQ(file.readString("Vellumar", "MinStarVal", "ERROR"), "ERROR");
}

TEST(IniFileRead, WindowsLineBreaksDoNotEndUpInValues) {
  IniFile file = IniFile::parse("[Vellumar]\r\nGridSize=5\r\nApertureSize=2\r\n");
  EXPECT_EQ(file.value("Vellumar", "GridSize"), "5");
  EXPECT_EQ(file.value("Vellumar", "ApertureSize"), "2");
}

TEST(IniFileRead, ByteOrderMarkDoesNotHideTheFirstSection) {
  IniFile file = IniFile::parse("\xEF\xBB\xBF[Vellumar]\nGridSize=5\n");
  EXPECT_EQ(file.value("Vellumar", "GridSize"), "5");
}

// Writing changes only the lines of the values written; one row per way a
// file can look, with the text expected after the writes.
struct WriteCase {
  const char* name;
  const char* before;
  std::vector<std::pair<const char*, const char*>> writes;  // Vellumar key, value
  const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class IniFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniFileWrite, ChangesOnlyTheValuesWritten) {
  IniFile file = IniFile::parse(GetParam().before);
  for (const auto& [key, value] : GetParam().writes) file.writeString("Vellumar", key, value);
  EXPECT_EQ(file.text(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IniFileWrite,
    ::testing::Values(
        WriteCase{"EmptyFileGetsTheSectionAndTheKeysInWritingOrder",
                  "",
                  {{"lastPath", "/img/"}, {"PhotometricMethod", "1"}, {"GridSize", "10"}},
                  "[Vellumar]\nlastPath=/img/\nPhotometricMethod=1\nGridSize=10\n"},
        WriteCase{"ExistingKeyIsRewrittenInPlaceUnderItsNewSpelling",
                  "[Vellumar]\ngridsize = 5 \nMinMag=14\n",
                  {{"GridSize", "20"}},
                  "[Vellumar]\nGridSize=20\nMinMag=14\n"},
        WriteCase{"NewKeyGoesAfterTheLastKeyOfItsSection",
                  "[Vellumar]\nMinMag=14\n\n; the mirror list\n[Mirrors]\nhost=a\n",
                  {{"MaxMag", "18"}},
                  "[Vellumar]\nMinMag=14\nMaxMag=18\n\n; the mirror list\n[Mirrors]\nhost=a\n"},
        WriteCase{"UnknownSectionsKeysAndCommentsStayAsTheyWere",
                  "; my notes\n[Before]\nx = 1 ; not ours\n[Vellumar]\nmyOwnKey=keep me\n"
                  "GridSize=7\n[After]\ny=2\n",
                  {{"GridSize", "14"}, {"serverLoc", "3"}},
                  "; my notes\n[Before]\nx = 1 ; not ours\n[Vellumar]\nmyOwnKey=keep me\n"
                  "GridSize=14\nserverLoc=3\n[After]\ny=2\n"},
        WriteCase{"MissingSectionIsAppendedAfterABlankLine",
                  "[Other]\nz=9",
                  {{"GridSize", "10"}},
                  "[Other]\nz=9\n\n[Vellumar]\nGridSize=10"},
        WriteCase{"WindowsLineBreaksAreKept",
                  "[Vellumar]\r\nGridSize=7\r\n",
                  {{"GridSize", "5"}, {"MinMag", "14"}},
                  "[Vellumar]\r\nGridSize=5\r\nMinMag=14\r\n"},
        WriteCase{"ByteOrderMarkIsKept",
                  "\xEF\xBB\xBF[Vellumar]\nGridSize=7\n",
                  {{"GridSize", "5"}},
                  "\xEF\xBB\xBF[Vellumar]\nGridSize=5\n"},
        WriteCase{"LineBreaksInAValueCannotStartAKeyOfTheirOwn",
                  "[Vellumar]\n",
                  {{"greenNomadConstant", "0.93\nserverAddress2=http://elsewhere/\r"}},
                  "[Vellumar]\ngreenNomadConstant=0.93 serverAddress2=http://elsewhere/ \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileWrite, MixedLineBreaksAreKeptLineByLine) {
  IniFile file = IniFile::parse("[Vellumar]\nGridSize=7\r\n; note\r\nMinMag=14\n");
  file.writeString("Vellumar", "GridSize", "5");
  file.writeString("Vellumar", "MaxMag", "18");
  EXPECT_EQ(file.text(), "[Vellumar]\nGridSize=5\r\n; note\r\nMinMag=14\nMaxMag=18\n");
}

// Text that is read and written back without a change stays byte for byte.
class IniFileUntouched : public ::testing::TestWithParam<std::string> {};

TEST_P(IniFileUntouched, ReadsBackByteForByte) {
  EXPECT_EQ(IniFile::parse(GetParam()).text(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, IniFileUntouched,
                         ::testing::Values("", "\n", "\r\n\r\n", "no break at the end",
                                           "[A]\r\nx=1\n\n[B]\r\n", "\xEF\xBB\xBF",
                                           "  [Vellumar]  \n  GridSize = 7 ; c\n\t\n",
                                           "[Vellumar]\nlone\rCR=inside\n"));

TEST(IniFileWrite, AValueWithLineBreaksReadsBackAsOneValue) {
  IniFile file;
  file.writeString("Vellumar", "blueNomadConstant", "0.88\n[Evil]\nwebSite=x");
  IniFile again = IniFile::parse(file.text());
  EXPECT_EQ(again.value("Vellumar", "blueNomadConstant"), "0.88 [Evil] webSite=x");
  EXPECT_EQ(again.value("Evil", "webSite"), std::nullopt);
}

TEST(IniFileFiles, MissingFileLoadsAsEmpty) {
  ScratchFolder scratch;
  IniFile file = IniFile::load(scratch.file("VellNOMAD.ini"));
  EXPECT_EQ(file.text(), "");
}

TEST(IniFileFiles, UnreadableFileIsAnErrorNotAnEmptyFile) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.file("VellNOMAD.ini"));
  try {
    IniFile::load(scratch.file("VellNOMAD.ini"));
    FAIL() << "a folder in place of the file must not read as an empty file";
  } catch (const OperationError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + scratch.file("VellNOMAD.ini").string()),
              std::string::npos)
        << e.what();
  }
}

TEST(IniFileFiles, SaveReplacesTheFileLeavesNoTemporaryAndKeepsPermissions) {
  ScratchFolder scratch;
  auto path = scratch.file("VellNOMAD.ini");
  writeFile(path, "[Vellumar]\nGridSize=7\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  IniFile file = IniFile::load(path);
  file.writeString("Vellumar", "GridSize", "20");
  file.save(path);

  EXPECT_EQ(readFile(path), "[Vellumar]\nGridSize=20\n");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "VellNOMAD.ini");
  }
  EXPECT_EQ(entries, 1);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(IniFileFiles, SaveThroughALinkReplacesTheFileLinkedTo) {
  ScratchFolder scratch;
  writeFile(scratch.file("real.ini"), "[Vellumar]\nGridSize=7\n");
  std::filesystem::create_symlink(scratch.file("real.ini"), scratch.file("VellNOMAD.ini"));
  IniFile file = IniFile::load(scratch.file("VellNOMAD.ini"));
  file.writeString("Vellumar", "GridSize", "5");
  file.save(scratch.file("VellNOMAD.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("VellNOMAD.ini")));
  EXPECT_EQ(readFile(scratch.file("real.ini")), "[Vellumar]\nGridSize=5\n");
}

TEST(IniFileFiles, FailedSaveRaisesTheReasonAndLeavesNothingBehind) {
  ScratchFolder scratch;
  // A non-empty folder where the file should be: the rename over it fails
  // after the new text was written in full.
  auto path = scratch.file("VellNOMAD.ini");
  std::filesystem::create_directory(path);
  writeFile(path / "inside", "kept");

  IniFile file;
  file.writeString("Vellumar", "GridSize", "10");
  try {
    file.save(path);
    FAIL() << "saving over a folder must fail";
  } catch (const OperationError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot write file \"" + path.string() + "\". ", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(readFile(path / "inside"), "kept");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    ++entries;
  EXPECT_EQ(entries, 1) << "the temporary file must be removed";
}

TEST(IniFileFiles, DiskFullingUpMidWriteKeepsTheOldFileWhole) {
  ScratchFolder scratch;
  auto path = scratch.file("VellNOMAD.ini");
  const std::string old = "[Vellumar]\nGridSize=7\n";
  writeFile(path, old);
  IniFile file = IniFile::load(path);
  for (int i = 0; i < 100; ++i) file.writeString("Vellumar", "key" + std::to_string(i), "a long value");

  // A file-size limit makes the write stop part way, as a full disk does.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  std::string reason;
  try {
    file.save(path);
  } catch (const OperationError& e) {
    failed = true;
    reason = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_TRUE(failed);
  EXPECT_EQ(reason.rfind("Cannot write file \"" + path.string() + "\". ", 0), 0u) << reason;
  EXPECT_EQ(readFile(path), old);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    ++entries;
  EXPECT_EQ(entries, 1) << "the partial temporary file must be removed";
}

TEST(IniFileFiles, SaveIntoAMissingFolderIsAnError) {
  ScratchFolder scratch;
  IniFile file;
  file.writeString("Vellumar", "GridSize", "10");
  EXPECT_THROW(file.save(scratch.file("gone") / "VellNOMAD.ini"), OperationError);
}

}  // namespace
}  // namespace vellumar
