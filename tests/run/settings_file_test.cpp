#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "catalogue/server_menu.h"
#include "support/scratch_folder.h"
#include "window_fixture.h"

namespace vellumar::testing {
namespace {

using SettingsRead = WindowTest;

TEST_F(SettingsRead, NoFileChoosesClassicTheFirstMirrorAndTheStartChecks) {
  start();
  EXPECT_EQ(ui.messages(), Names{});
  EXPECT_EQ(state.settings.calibrationMethod, 1);
  EXPECT_EQ(checkedMethodItems(), Names{"Vellumar1"});
  EXPECT_EQ(state.settings.serverLoc, 1);
  EXPECT_EQ(state.catalogue.serverIndex, 2);
  EXPECT_EQ(checkedServerItems(), Names{"vizierFrance"});
  EXPECT_EQ(checkedGridItems(), Names{"Grid10x101"});
  EXPECT_EQ(checkedApertureItems(), Names{"ApertureAuto1"});
  EXPECT_EQ(state.settings.GridSize, 10);
  EXPECT_EQ(state.settings.ApertureSize, 0);
  EXPECT_EQ(ui.text(Control::grnConstant), "0.93");
  EXPECT_EQ(ui.text(Control::blueConstant), "0.88");
  EXPECT_EQ(family(state.settings.defaultSettings[classicSettings]), (Names{"16.0", "19.0", "50"}));
  EXPECT_EQ(family(state.settings.defaultSettings[sextractorSettings]), (Names{"14", "18", "2000"}));
  EXPECT_EQ(shownFamily(), (Names{"16.0", "19.0", "50"}));
  EXPECT_EQ(state.addresses.serverAddress[2], defaultServerAddress(2));
  EXPECT_EQ(state.addresses.webSite, defaultWebSite);
}

TEST_F(SettingsRead, TheSExtractorFamilyStartsWithItsDefaultsWhereTheFileHoldsNone) {
  // No file, limits left empty by an earlier version at close, one limit
  // stored: each limit the file holds no value for is the defaults
  // button's.
  struct Case {
    const char* name;
    std::optional<std::string> settings;
    Names shown;
  };
  const Case cases[] = {
      {"noFile", std::nullopt, {"14", "18", "2000"}},
      {"emptyValues", "[Vellumar]\nMinMag2=\nMaxMag2=\nMinStarVal2=\n", {"14", "18", "2000"}},
      {"oneStored", "[Vellumar]\nMaxMag2=17.5\n", {"14", "17.5", "2000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibrationState fresh;
    fresh.folders.programFolder = scratch.path();
    HeadlessUi freshUi;
    std::filesystem::remove(settingsFile());
    if (c.settings) writeFile(settingsFile(), *c.settings);
    StartupOptions options;
    options.fetchNotices = false;
    ASSERT_TRUE(startUp(fresh, freshUi, options));
    chooseSExtractorMethod(fresh.settings, freshUi);
    EXPECT_EQ((Names{freshUi.text(Control::edMinMag), freshUi.text(Control::edMaxMag),
                     freshUi.text(Control::minStar)}),
              c.shown);
  }
}

TEST_F(SettingsRead, StoredSExtractorStartsInThatMethodWithItsOwnFamily) {
  start("[Vellumar]\ncalibrationMethod=2\nMinMag2=15\n");
  EXPECT_EQ(checkedMethodItems(), Names{"SExtractor1"});
  EXPECT_EQ(state.settings.calibrationMethod, 2);
  EXPECT_EQ(ui.text(Control::Label28), "Sum File");
  EXPECT_FALSE(ui.enabled(Control::PhotometryMethod1));
  EXPECT_FALSE(ui.enabled(Control::GridSize1));
  EXPECT_FALSE(ui.enabled(Control::ApertureSize1));
  EXPECT_EQ(shownFamily(), (Names{"15", "18", "2000"}));
  // The method command captured the form's texts into the Classic family.
  EXPECT_EQ(family(state.settings.defaultSettings[classicSettings]), (Names{"16.0", "19.0", "50"}));
}

// One stored file per row, with what start-up makes of it.
struct StoredCase {
  const char* name;
  const char* settings;
  std::function<void(const WindowTest&, const CalibrationState&, const HeadlessUi&)> expect;
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class SettingsReadCase : public WindowTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SettingsReadCase, StartsAsTheStoredValueSays) {
  start(std::string("[Vellumar]\n") + GetParam().settings);
  EXPECT_EQ(ui.messages(), Names{});
  GetParam().expect(*this, state, ui);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsReadCase,
    ::testing::Values(
        StoredCase{"GridSizeOffTheMenuIsKeptWithNoItemChecked", "GridSize=12\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedGridItems(), Names{});
                     EXPECT_EQ(s.settings.GridSize, 12);
                   }},
        StoredCase{"GridSizeOnTheMenuMovesTheCheck", "GridSize=20\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedGridItems(), Names{"Grid20x201"});
                     EXPECT_EQ(s.settings.GridSize, 20);
                   }},
        StoredCase{"GridSizeNotANumberKeepsTheStart", "GridSize=ten\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedGridItems(), Names{"Grid10x101"});
                     EXPECT_EQ(s.settings.GridSize, 10);
                   }},
        StoredCase{"GridSizeZeroIsRefusedLikeANonNumber", "GridSize=0\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedGridItems(), Names{"Grid10x101"});
                     EXPECT_EQ(s.settings.GridSize, 10);
                   }},
        StoredCase{"GridSizeOfMillionsOfCellsIsRefused", "GridSize=5000\n",
                   [](const WindowTest&, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(s.settings.GridSize, 10);
                   }},
        StoredCase{"GridSizeErrorTextCountsAsMissing", "GridSize=ERROR\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedGridItems(), Names{"Grid10x101"});
                     EXPECT_EQ(s.settings.GridSize, 10);
                   }},
        StoredCase{"ApertureSizeMovesTheCheck", "ApertureSize=3\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedApertureItems(), Names{"Aperture7x71"});
                     EXPECT_EQ(s.settings.ApertureSize, 3);
                   }},
        StoredCase{"ApertureSizeBeyondElevenIsRefused", "ApertureSize=6\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedApertureItems(), Names{"ApertureAuto1"});
                     EXPECT_EQ(s.settings.ApertureSize, 0);
                   }},
        StoredCase{"MethodFourRunsNoCommand", "calibrationMethod=4\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi& u) {
                     EXPECT_EQ(t.checkedMethodItems(), Names{"Vellumar1"});
                     EXPECT_EQ(s.settings.calibrationMethod, 0);
                     EXPECT_EQ(u.text(Control::Label28), "WCS File");
                     // No method command ran: the Classic family keeps the
                     // form's texts it started with.
                     EXPECT_EQ(t.shownFamily(), (Names{"16.0", "19.0", "50"}));
                   }},
        StoredCase{"MethodZeroRunsNoCommand", "calibrationMethod=0\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedMethodItems(), Names{"Vellumar1"});
                     EXPECT_EQ(s.settings.calibrationMethod, 0);
                   }},
        StoredCase{"MethodTakesTheLeadingDigits", "calibrationMethod=3 (relaxed)\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedMethodItems(), Names{"SExtractor2"});
                     EXPECT_EQ(s.settings.calibrationMethod, 3);
                   }},
        StoredCase{"MethodErrorTextChoosesClassic", "calibrationMethod=ERROR\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedMethodItems(), Names{"Vellumar1"});
                     EXPECT_EQ(s.settings.calibrationMethod, 1);
                   }},
        StoredCase{"StarCentersOnlyDisablesGridAndAperture", "PhotometricMethod=2\n",
                   [](const WindowTest&, const CalibrationState& s, const HeadlessUi& u) {
                     EXPECT_EQ(s.settings.PhotometricMethod, 2);
                     EXPECT_TRUE(u.checked(Control::StarCentersOnly1));
                     EXPECT_FALSE(u.checked(Control::UseLocalBackground1));
                     // The Classic command that follows keeps them disabled.
                     EXPECT_FALSE(u.enabled(Control::GridSize1));
                     EXPECT_FALSE(u.enabled(Control::ApertureSize1));
                   }},
        StoredCase{"PhotometricMethodNotANumberChecksLocalBackground", "PhotometricMethod=x\n",
                   [](const WindowTest&, const CalibrationState& s, const HeadlessUi& u) {
                     EXPECT_EQ(s.settings.PhotometricMethod, 1);
                     EXPECT_TRUE(u.checked(Control::UseLocalBackground1));
                     EXPECT_TRUE(u.enabled(Control::GridSize1));
                   }},
        StoredCase{"PhotometricMethodOtherNumberIsKeptWithoutMenuChange", "PhotometricMethod=7\n",
                   [](const WindowTest&, const CalibrationState& s, const HeadlessUi& u) {
                     EXPECT_EQ(s.settings.PhotometricMethod, 7);
                     EXPECT_TRUE(u.checked(Control::UseLocalBackground1));
                     EXPECT_FALSE(u.checked(Control::StarCentersOnly1));
                   }},
        StoredCase{"ServerLocChoosesItsEntry", "serverLoc=3\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi& u) {
                     EXPECT_EQ(t.checkedServerItems(), Names{"CambridgeUK1"});
                     EXPECT_EQ(s.settings.serverLoc, 3);
                     EXPECT_EQ(s.catalogue.serverIndex, 4);
                     EXPECT_EQ(u.text(Control::serverLabel), "Downloading from Cambridge, UK");
                   }},
        StoredCase{"ServerLocOutsideTheMenuChoosesNone", "serverLoc=9\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(t.checkedServerItems(), Names{});
                     EXPECT_EQ(s.settings.serverLoc, 0);
                     EXPECT_EQ(s.catalogue.serverIndex, 0);
                   }},
        StoredCase{"FamiliesAndConstantsAreTakenAsText",
                   "MinMag=13\nMaxMag=abc\nMinStarVal=\nMaxMag2=17.5\ngreenNomadConstant=0.95\n"
                   "blueNomadConstant=ERROR\n",
                   [](const WindowTest& t, const CalibrationState& s, const HeadlessUi& u) {
                     EXPECT_EQ(WindowTest::family(s.settings.defaultSettings[classicSettings]),
                               (Names{"13", "abc", ""}));
                     EXPECT_EQ(WindowTest::family(s.settings.defaultSettings[sextractorSettings]),
                               (Names{"14", "17.5", "2000"}));
                     EXPECT_EQ(t.shownFamily(), (Names{"13", "abc", ""}));
                     EXPECT_EQ(u.text(Control::grnConstant), "0.95");
                     EXPECT_EQ(u.text(Control::blueConstant), "0.88");
                   }},
        StoredCase{"MirrorAndWebAddressesAreRead",
                   "serverAddress2=http://127.0.0.1:8080/viz-bin/asu-tsv?\n"
                   "webSite=http://127.0.0.1:8081\nsupportMail=me@example.org\n",
                   [](const WindowTest&, const CalibrationState& s, const HeadlessUi&) {
                     EXPECT_EQ(s.addresses.serverAddress[2], "http://127.0.0.1:8080/viz-bin/asu-tsv?");
                     EXPECT_EQ(s.addresses.serverAddress[3], defaultServerAddress(3));
                     EXPECT_EQ(s.addresses.webSite, "http://127.0.0.1:8081");
                     EXPECT_EQ(s.addresses.supportMail, "me@example.org");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The seeing a user may give the SExtractor runs: a width in pixels above
// 0, or empty or absent for the width a first pass measures; any other text
// is said, and the width is measured.
struct SeeingCase {
  const char* name;
  const char* value;  // nullptr: no seeingFwhm line
  std::optional<double> fwhm;
  bool refused;
};

void PrintTo(const SeeingCase& c, std::ostream* out) { *out << c.name; }

class SeeingSetting : public WindowTest, public ::testing::WithParamInterface<SeeingCase> {};

TEST_P(SeeingSetting, IsAWidthInPixelsOrAutomatic) {
  const SeeingCase& c = GetParam();
  start(std::string("[Vellumar]\nGridSize=20\n") + (c.value ? "seeingFwhm=" + std::string(c.value) + "\n" : ""));
  EXPECT_EQ(state.measuring.seeingFwhmSetting, c.fwhm);
  Names said;
  if (c.refused)
    said.push_back("The seeingFwhm \"" + std::string(c.value) +
                   "\" in VellNOMAD.ini is not a number above 0.\nThe seeing is measured from the image.");
  EXPECT_EQ(ui.messages(), said);
  EXPECT_EQ(state.settings.GridSize, 20);  // the other keys apply all the same
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SeeingSetting,
    ::testing::Values(SeeingCase{"Absent", nullptr, std::nullopt, false},
                      SeeingCase{"Empty", "", std::nullopt, false},
                      SeeingCase{"Pixels", "3.5", 3.5, false},
                      SeeingCase{"Zero", "0", std::nullopt, true},
                      SeeingCase{"Negative", "-1", std::nullopt, true},
                      SeeingCase{"NotANumber", "abc", std::nullopt, true},
                      SeeingCase{"Infinite", "inf", std::nullopt, true},
                      SeeingCase{"DecimalComma", "3,5", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsRead, KeysOutsideTheSectionAreNotRead) {
  start("[Other]\ncalibrationMethod=2\nGridSize=5\n");
  EXPECT_EQ(state.settings.calibrationMethod, 1);
  EXPECT_EQ(state.settings.GridSize, 10);
}

// The working folder is the process's: each test puts it back.
class LastPath : public WindowTest {
 protected:
  LastPath() : before_(std::filesystem::current_path()) {}
  ~LastPath() override { std::filesystem::current_path(before_); }
  std::filesystem::path before_;
};

TEST_F(LastPath, ExistingFolderBecomesTheWorkingFolder) {
  std::filesystem::create_directory(scratch.file("images"));
  start("[Vellumar]\nlastPath=" + scratch.file("images").string() + "/\n");
  EXPECT_EQ(std::filesystem::current_path(), scratch.file("images"));
}

TEST_F(LastPath, VanishedFolderIsIgnoredAndStaysInTheFileUntilARedImageIsChosen) {
  std::string stored = scratch.file("gone").string() + "/";
  start("[Vellumar]\nlastPath=" + stored + "\n");
  EXPECT_EQ(std::filesystem::current_path(), before_);
  EXPECT_EQ(ui.messages(), Names{});

  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  EXPECT_NE(readFile(settingsFile()).find("lastPath=" + stored + "\n"), std::string::npos);

  ui.setText(Control::Edit1, "/data/m31/red.fit");
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  std::string text = readFile(settingsFile());
  EXPECT_NE(text.find("lastPath=/data/m31/\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(stored), std::string::npos) << text;
}

TEST_F(SettingsRead, UnreadableFileIsReportedAndStartUpGoesOn) {
  std::filesystem::create_directory(settingsFile());
  StartupOptions options;
  options.fetchNotices = false;
  EXPECT_TRUE(startUp(state, ui, options));
  ASSERT_EQ(ui.messages().size(), 1u);
  const std::string message = ui.messages()[0];
  EXPECT_EQ(message.rfind("Cannot open file \"" + settingsFile().string() + "\". ", 0), 0u) << message;
  EXPECT_TRUE(message.ends_with("... in function readIniFile")) << message;
  // Nothing was applied: no method, no mirror.
  EXPECT_EQ(state.settings.calibrationMethod, 0);
  EXPECT_EQ(state.settings.serverLoc, 0);
  EXPECT_TRUE(ui.visible(Control::Form1));
}

using SettingsWrite = WindowTest;

TEST_F(SettingsWrite, FreshFileHoldsEveryKeyInOrder) {
  start();
  chooseSExtractorMethod(state.settings, ui);
  resetStarLimits(state.settings, ui);
  selectServer(state.settings, state.catalogue, ui, Control::PuneIndia1);
  ui.setText(Control::Edit1, "/data/m 31/red.fit");
  ui.setText(Control::grnConstant, "0.91");
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  EXPECT_EQ(readFile(settingsFile()),
            "[Vellumar]\n"
            "lastPath=/data/m 31/\n"
            "PhotometricMethod=1\n"
            "calibrationMethod=2\n"
            "serverLoc=5\n"
            "GridSize=10\n"
            "ApertureSize=0\n"
            "MinMag=16.0\n"
            "MaxMag=19.0\n"
            "MinStarVal=50\n"
            "MinMag2=14\n"
            "MaxMag2=18\n"
            "MinStarVal2=2000\n"
            "greenNomadConstant=0.91\n"
            "blueNomadConstant=0.88\n"
            "tryOtherMirrors=1\n");
}

TEST_F(SettingsWrite, KeepsUnknownSectionsKeysAndCommentsAndNeverWritesTheAddresses) {
  const std::string before =
      "; Vellumar settings, edited by hand\n"
      "[Display]\n"
      "theme=dark\n"
      "\n"
      "[Vellumar]\n"
      "serverAddress2=http://127.0.0.1:9/viz-bin/asu-tsv?\n"
      "myNote=keep this\n"
      "GridSize=7\n";
  start(before);
  chooseGridSize(state.settings, ui, Control::Grid14x141);
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  std::string after = readFile(settingsFile());
  EXPECT_EQ(after.rfind(
                "; Vellumar settings, edited by hand\n[Display]\ntheme=dark\n\n[Vellumar]\n"
                "serverAddress2=http://127.0.0.1:9/viz-bin/asu-tsv?\nmyNote=keep this\n"
                "GridSize=14\nPhotometricMethod=1\ncalibrationMethod=1\n",
                0),
            0u)
      << after;
  EXPECT_EQ(after.find("serverAddress3"), std::string::npos);
  EXPECT_EQ(after.find("webSite"), std::string::npos);
}

TEST_F(SettingsWrite, StoredStarCentersOnlyIsWrittenBackAsLocalBackground) {
  start("[Vellumar]\nPhotometricMethod=2\n");
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  EXPECT_NE(readFile(settingsFile()).find("PhotometricMethod=1\n"), std::string::npos);
}

TEST_F(SettingsWrite, MethodThatChoseNothingIsWrittenBackAsZero) {
  start("[Vellumar]\ncalibrationMethod=4\n");
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  EXPECT_NE(readFile(settingsFile()).find("calibrationMethod=0\n"), std::string::npos);
}

TEST_F(SettingsWrite, WhatIsWrittenIsReadBackTheSame) {
  start();
  chooseSExtractorRelaxedMethod(state.settings, ui);
  ui.setText(Control::edMinMag, "12.5");
  chooseClassicMethod(state.settings, ui);
  ui.setText(Control::minStar, "80");
  chooseGridSize(state.settings, ui, Control::Grid5x51);
  chooseApertureSize(state.settings, ui, Control::Aperture9x91);
  selectServer(state.settings, state.catalogue, ui, Control::HiloHawaii1);
  ui.setText(Control::blueConstant, "0.9");
  ASSERT_TRUE(
      shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui));

  CalibrationState again;
  again.folders.programFolder = scratch.path();
  HeadlessUi againUi;
  StartupOptions options;
  options.fetchNotices = false;
  ASSERT_TRUE(startUp(again, againUi, options));
  EXPECT_EQ(again.settings.calibrationMethod, 1);
  EXPECT_EQ(again.settings.GridSize, 5);
  EXPECT_EQ(again.settings.ApertureSize, 4);
  EXPECT_EQ(again.settings.serverLoc, 8);
  EXPECT_EQ(againUi.text(Control::blueConstant), "0.9");
  EXPECT_EQ(family(again.settings.defaultSettings[classicSettings]), (Names{"16.0", "19.0", "80"}));
  EXPECT_EQ(family(again.settings.defaultSettings[sextractorSettings]), (Names{"12.5", "18", "2000"}));
  EXPECT_EQ(againUi.text(Control::minStar), "80");
}

TEST_F(SettingsWrite, FailureIsReportedAndLeavesTheOldFile) {
  start("[Vellumar]\nGridSize=7\n");
  state.folders.programFolder = scratch.file("no such folder");
  EXPECT_FALSE(updateIniFile(state.folders, state.settings, state.solving, ui));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("Cannot write file \"", 0), 0u) << ui.messages()[0];
  EXPECT_TRUE(ui.messages()[0].ends_with("... in function updateIniFile")) << ui.messages()[0];
  EXPECT_EQ(readFile(settingsFile()), "[Vellumar]\nGridSize=7\n");
}

using SettingsFamilies = WindowTest;

TEST_F(SettingsFamilies, ClassicToSExtractorAndBackRestoresTheClassicTexts) {
  start();
  ui.setText(Control::edMinMag, "13.0");
  ui.setText(Control::minStar, "75");
  chooseSExtractorMethod(state.settings, ui);
  ui.setText(Control::edMinMag, "11");
  chooseClassicMethod(state.settings, ui);
  EXPECT_EQ(shownFamily(), (Names{"13.0", "19.0", "75"}));
  chooseSExtractorRelaxedMethod(state.settings, ui);
  EXPECT_EQ(shownFamily(), (Names{"11", "18", "2000"}));
}

TEST_F(SettingsFamilies, DefaultsButtonFillsTheCurrentFamilyOnly) {
  start("[Vellumar]\nMinMag2=12\nMaxMag2=17\nMinStarVal2=900\n");
  resetStarLimits(state.settings, ui);
  EXPECT_EQ(shownFamily(), (Names{"14", "18", "125"}));
  EXPECT_EQ(family(state.settings.defaultSettings[classicSettings]), (Names{"14", "18", "125"}));
  EXPECT_EQ(family(state.settings.defaultSettings[sextractorSettings]), (Names{"12", "17", "900"}));
}

TEST_F(SettingsFamilies, TypingSinceTheLastMethodChangeIsKeptAtClose) {
  start();
  ui.setText(Control::edMaxMag, "18.5");
  ASSERT_TRUE(
      shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui));
  EXPECT_NE(readFile(settingsFile()).find("MaxMag=18.5\n"), std::string::npos);
  EXPECT_EQ(ui.text(Control::edMaxMag), "18.5");
}

TEST(ColourWindowDefaults, SetDefaultsRestoresTheFourLimits) {
  CalibrationState state;
  HeadlessUi ui;
  for (Control c : {Control::bvMin, Control::bvMax, Control::vrMin, Control::vrMax})
    ui.setText(c, "9");
  resetColourWindow(ui);
  EXPECT_EQ(ui.text(Control::bvMin), "0.6");
  EXPECT_EQ(ui.text(Control::bvMax), "0.7");
  EXPECT_EQ(ui.text(Control::vrMin), "0.2");
  EXPECT_EQ(ui.text(Control::vrMax), "0.6");
}

// The dead-zone field: one row per text typed.
struct DeadZoneCase {
  const char* name;
  const char* typed;
  std::optional<int32_t> width;  // nothing: refused with the message
};

void PrintTo(const DeadZoneCase& c, std::ostream* out) { *out << c.name; }

class DeadZone : public ::testing::TestWithParam<DeadZoneCase> {};

TEST_P(DeadZone, RoundsHalvesToEvenOrRefusesWithTheFocusBack) {
  CalibrationState state;
  HeadlessUi ui;
  state.plate.deadZoneWidth = 205;
  ui.setFocus(Control::Button3);
  ui.setText(Control::deadZone, GetParam().typed);
  bool accepted = takeTypedDeadZone(state.plate, ui);
  if (GetParam().width) {
    EXPECT_TRUE(accepted);
    EXPECT_EQ(state.plate.deadZoneWidth, *GetParam().width);
    EXPECT_EQ(ui.messages(), Names{});
    EXPECT_EQ(ui.focusedControl(), Control::Button3);
  } else {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(state.plate.deadZoneWidth, 205);
    EXPECT_EQ(ui.messages(), Names{"Dead Zone is not a number"});
    EXPECT_EQ(ui.focusedControl(), Control::deadZone);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DeadZone,
    ::testing::Values(DeadZoneCase{"HalfBelowEvenGoesDown", "12.5", 12},
                      DeadZoneCase{"HalfBelowOddGoesUp", "13.5", 14},
                      DeadZoneCase{"NearestOtherwise", "12.51", 13},
                      DeadZoneCase{"WholeNumber", "100", 100},
                      DeadZoneCase{"BlanksAround", " 7 ", 7},
                      DeadZoneCase{"NegativeHalfToEvenZero", "-0.5", 0},
                      DeadZoneCase{"Exponent", "1.5e2", 150},
                      DeadZoneCase{"Letters", "abc", std::nullopt},
                      DeadZoneCase{"Empty", "", std::nullopt},
                      DeadZoneCase{"CommaIsNoDecimalSeparator", "12,5", std::nullopt},
                      DeadZoneCase{"BeyondThe32BitRange", "1e12", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
