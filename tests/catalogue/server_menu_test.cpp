#include <gtest/gtest.h>

#include <ostream>

#include "catalogue/catalogue_download.h"
#include "catalogue/server_menu.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"

namespace vellumar {
namespace {

struct MenuCase {
  const char* name;
  Control entry;
  const char* label;
  int serverIndex;
  int serverLoc;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class SelectServer : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SelectServer, SetsBothNumbersTheCaptionAndOnlyItsOwnTick) {
  const MenuCase& c = GetParam();
  HeadlessUi ui;
  CalibrationState state;
  // Another entry ticked before, as after an earlier choice.
  selectServer(state.settings, state.catalogue, ui,
               c.entry == Control::HiloHawaii1 ? Control::vizierFrance : Control::HiloHawaii1);

  ASSERT_TRUE(selectServer(state.settings, state.catalogue, ui, c.entry));
  EXPECT_EQ(ui.text(Control::serverLabel), c.label);
  EXPECT_EQ(state.catalogue.serverIndex, c.serverIndex);
  EXPECT_EQ(state.settings.serverLoc, c.serverLoc);
  for (const MirrorEntry& entry : mirrorTable)
    EXPECT_EQ(ui.checked(entry.item), entry.item == c.entry) << entry.caption;
  EXPECT_EQ(serverEntry(c.serverLoc), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMirror, SelectServer,
    ::testing::Values(
        MenuCase{"Strasbourg", Control::vizierFrance, "Downloading from Strasbourg, France ", 2, 1},
        MenuCase{"CambridgeUSA", Control::CambridgeUSA1, "Downloading from Cambridge, USA", 8, 2},
        MenuCase{"CambridgeUK", Control::CambridgeUK1, "Downloading from Cambridge, UK", 4, 3},
        MenuCase{"CADC", Control::VictoriaCanada1, "Downloading from CADC, Canada", 3, 4},
        MenuCase{"IUCAA", Control::PuneIndia1, "Downloading from IUCAA, India", 5, 5},
        MenuCase{"SouthAfrica", Control::MoscowRussia1, "Downloading from SAAO, South Africa", 6, 6},
        MenuCase{"Beijing", Control::BeijngChina1, "Downloading from Beijng, China ", 7, 7},
        MenuCase{"Hawaii", Control::HiloHawaii1, "Downloading from UKIRT, Hawaii", 9, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectServerRefuses, AControlThatIsNoServerEntryChangesNothing) {
  HeadlessUi ui;
  CalibrationState state;
  selectServer(state.settings, state.catalogue, ui, Control::CambridgeUK1);
  EXPECT_FALSE(selectServer(state.settings, state.catalogue, ui, Control::Grid5x51));
  EXPECT_EQ(state.catalogue.serverIndex, 4);
  EXPECT_EQ(state.settings.serverLoc, 3);
  EXPECT_TRUE(ui.checked(Control::CambridgeUK1));
  EXPECT_EQ(serverEntry(0), std::nullopt);
  EXPECT_EQ(serverEntry(9), std::nullopt);
}

TEST(ServerBaseAddress, IsTheConfiguredAddressFrom2To9AndEmptyElsewhere) {
  CalibrationState state;
  state.addresses.serverAddress[5] = "http://127.0.0.1:1/viz-bin/asu-tsv?";
  EXPECT_EQ(serverBaseAddress(state.addresses, 5), "http://127.0.0.1:1/viz-bin/asu-tsv?");
  EXPECT_EQ(serverBaseAddress(state.addresses, 2), "http://vizier.cds.unistra.fr/viz-bin/asu-tsv?");
  for (int outside : {-1, 0, 1, 10, 1000})
    EXPECT_EQ(serverBaseAddress(state.addresses, outside), "") << outside;
}

TEST(DownloadKey, IsTheWcsFieldTheMirrorIndexAndTheCatalogueCode) {
  HeadlessUi ui;
  CalibrationState state;
  ui.setText(Control::Edit5, "Using Red File");
  selectServer(state.settings, state.catalogue, ui, Control::CambridgeUSA1);
  EXPECT_EQ(downloadKey(state.catalogue, ui), "Using Red File83");
  state.plate.vizierPosition = "&-c=1.000000+2.000000&-c.rm=3.000";
  ui.setText(Control::edMaxMag, "17.0");
  EXPECT_EQ(downloadKey(state.catalogue, ui), "Using Red File83");  // position and limits are no part of it
  state.catalogue.serverIndex = 0;
  EXPECT_EQ(downloadKey(state.catalogue, ui), "Using Red File03");
}

}  // namespace
}  // namespace vellumar
