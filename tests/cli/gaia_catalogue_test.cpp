// The Catalogue menu through vellumar-cli and the local catalogue server's
// TAP endpoint: --catalogue gaia asks the TAP service with the exact ADQL
// text, the settings file keeps the choice, a failing service hands over to
// the next, and choosing NOMAD changes no byte of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_harness.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using testing::CatalogueServerProcess;
using testing::CliResult;
using testing::ScratchFolder;

synthetic::FieldOptions gaiaFieldOptions() {
  synthetic::FieldOptions o = testing::smallFieldOptions();
  o.gaiaAnswer = true;
  return o;
}

// A small field, one catalogue server serving both its answers, a program
// folder whose mirrors and TAP services point at it.
struct GaiaScene {
  GaiaScene()
      : field(synthetic::generateField(gaiaFieldOptions(), images.path())),
        server(field.answer, program.file("requests.log"), {"--gaia-answer", field.gaiaAnswer.string()}) {
    testing::writeMirrorSettings(
        program.path(), server.mirrorAddress(),
        {"gaiaTapService1=" + server.tapBase(), "gaiaTapService2=", "gaiaTapService3="});
  }
  CliResult run(const std::vector<std::string>& before, const std::vector<std::string>& after = {}) const {
    std::vector<std::string> args = {"--folder", program.path().string()};
    args.insert(args.end(), before.begin(), before.end());
    for (const std::string& a : {std::string("--red"), field.red.string(), std::string("--green"),
                                 field.green.string(), std::string("--blue"), field.blue.string(),
                                 std::string("--wcs"), field.wcs.string(), std::string("--calibrate")})
      args.push_back(a);
    args.insert(args.end(), after.begin(), after.end());
    args.push_back("--json");
    return testing::runCli(args);
  }
  ScratchFolder images, program;
  synthetic::SyntheticField field;
  CatalogueServerProcess server;
};

TEST(GaiaCatalogueCli, AsksTheTapServiceWithTheExactAdqlTextAndKeepsTheChoice) {
  GaiaScene scene;
  CliResult first = scene.run({"--catalogue", "gaia"}, {"--save-settings"});
  ASSERT_EQ(first.exitStatus, 0) << first.output << first.errors;
  EXPECT_EQ(testing::jsonMessages(first.output), std::vector<std::string>{});
  EXPECT_NEAR(testing::jsonNumber(first.output, "greenFactor") / scene.field.trueGreen, 1.0, 0.01);
  EXPECT_NEAR(testing::jsonNumber(first.output, "blueFactor") / scene.field.trueBlue, 1.0, 0.01);
  EXPECT_EQ(testing::jsonStateValue(first.output, "catalogue"), "gaia");
  EXPECT_EQ(testing::jsonStateValue(first.output, "dataFileName"), scene.program.file("gaia.csv").string());
  EXPECT_EQ(testing::jsonControlText(first.output, "catalogueLabel"), "Catalogue: Gaia DR3");
  EXPECT_TRUE(testing::jsonControlChecked(first.output, "GaiaCatalogue1"));
  EXPECT_FALSE(testing::jsonControlChecked(first.output, "NomadCatalogue1"));
  for (const char* nomadOnly : {"nomadBtn", "grnConstant", "blueConstant"})
    EXPECT_FALSE(testing::jsonControlEnabled(first.output, nomadOnly)) << nomadOnly;
  EXPECT_EQ(testing::jsonControlText(first.output, "gbPanel"),
            "NOMAD Green && Blue Adjustment Constants: for NOMAD only");

  // One request, to the TAP endpoint, with this ADQL text: the circle of the
  // NOMAD query about the field's middle (RA 150, Dec +30, radius 4 arc
  // minutes), the V window 16.0 .. 19.0 with a thousandth to spare.
  const std::vector<std::string> requests = scene.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find(" GET /tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=SELECT%20TOP%20"),
            std::string::npos)
      << requests[0];
  const std::string adql =
      "SELECT TOP 100000 g.source_id, g.ra, g.dec, g.pmra, g.pmdec, g.ref_epoch, p.b_jkc_mag, p.v_jkc_mag, "
      "p.r_jkc_mag FROM gaiadr3.gaia_source AS g JOIN gaiadr3.synthetic_photometry_gspc AS p ON p.source_id "
      "= "
      "g.source_id WHERE 1 = CONTAINS(POINT('ICRS', g.ra, g.dec), CIRCLE('ICRS', 150.000000, 30.000000, "
      "0.06666667)) AND p.v_jkc_mag >= 15.999 AND p.v_jkc_mag <= 19.001 ORDER BY p.v_jkc_mag";
  const size_t at = requests[0].find(" adql: ");
  ASSERT_NE(at, std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].substr(at + 7), adql);

  // The settings file keeps the choice after today's keys; the next start
  // takes it from there.
  const std::string settings = testing::readFile(scene.program.file("VellNOMAD.ini"));
  EXPECT_TRUE(settings.ends_with("tryOtherMirrors=1\ncatalogue=gaia\n")) << settings;
  EXPECT_EQ(settings.find("gaiaTapService1=" + scene.server.tapBase() + "\n"),
            settings.rfind("gaiaTapService1="))
      << "the addresses are never written";
  CliResult again = scene.run({});
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  EXPECT_EQ(testing::jsonStateValue(again.output, "catalogue"), "gaia");
  EXPECT_EQ(scene.server.requests().size(), 2u);
  EXPECT_NE(scene.server.requests()[1].find(" adql: " + adql), std::string::npos);
}

TEST(GaiaCatalogueCli, AFailingTapServiceHandsOverToTheNext) {
  GaiaScene scene;
  ScratchFolder logs;
  CatalogueServerProcess failing(scene.field.answer, logs.file("failing.log"),
                                 {"--tap-error", "Service under maintenance"});
  testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(),
                               {"gaiaTapService1=" + failing.tapBase(),
                                "gaiaTapService2=" + scene.server.tapBase(), "gaiaTapService3="});

  CliResult handedOver = scene.run({"--catalogue", "gaia"});
  ASSERT_EQ(handedOver.exitStatus, 0) << handedOver.output;
  EXPECT_EQ(testing::jsonMessages(handedOver.output), std::vector<std::string>{});
  EXPECT_EQ(failing.requests().size(), 1u);
  EXPECT_EQ(scene.server.requests().size(), 1u);
  const std::string host = scene.server.tapBase().substr(7, scene.server.tapBase().size() - 7 - 4);
  EXPECT_EQ(testing::jsonControlText(handedOver.output, "serverLabel"), "Downloading from " + host);

  // Without "Try Other Mirrors" the first service alone is asked, and its
  // message is the user's.
  CliResult alone = scene.run({"--catalogue", "gaia", "--check", "TryOtherMirrors1=off"});
  EXPECT_EQ(alone.exitStatus, 1);
  EXPECT_EQ(testing::jsonMessages(alone.output),
            std::vector<std::string>{"Error downloading Gaia data.\nThe TAP service answered: Service under "
                                     "maintenance"});
  EXPECT_EQ(failing.requests().size(), 2u);
  EXPECT_EQ(scene.server.requests().size(), 1u);
  EXPECT_EQ(testing::jsonControlText(alone.output, "gFact"), "");
}

// The SExtractor methods check before their runs the settings the chosen
// catalogue's parser reads: NOMAD's constants stop a NOMAD run, not a Gaia
// one.
TEST(GaiaCatalogueCli, SExtractorRunsCheckTheSettingsOfTheChosenCatalogue) {
  GaiaScene scene;
  const std::vector<std::string> sextractor = {"--method", "sextractor",    "--set", "edMinMag=16.0",
                                               "--set",    "edMaxMag=19.0", "--set", "minStar=50",
                                               "--set",    "grnConstant=2"};
  CliResult nomad = scene.run(sextractor);
  EXPECT_EQ(nomad.exitStatus, 1);
  EXPECT_EQ(testing::jsonMessages(nomad.output),
            std::vector<std::string>{
                "The green NOMAD constant is out of range.\nEnter a number from 0.85 to 1.00."});
  EXPECT_EQ(scene.server.requests().size(), 0u);

  std::vector<std::string> gaia = sextractor;
  gaia.insert(gaia.end(), {"--catalogue", "gaia"});
  CliResult measured = scene.run(gaia);
  ASSERT_EQ(measured.exitStatus, 0) << measured.output;
  EXPECT_EQ(testing::jsonControlText(measured.output, "Label33"), "SExtractor");
  EXPECT_NEAR(testing::jsonNumber(measured.output, "greenFactor") / scene.field.trueGreen, 1.0, 0.02);
  EXPECT_NEAR(testing::jsonNumber(measured.output, "blueFactor") / scene.field.trueBlue, 1.0, 0.02);
}

// Choosing NOMAD, by the option or in the settings file, is the program as
// it always was: the same report, byte for byte.
TEST(GaiaCatalogueCli, ChoosingNomadChangesNoByteOfTheReport) {
  GaiaScene scene;
  const CliResult plain = scene.run({});
  ASSERT_EQ(plain.exitStatus, 0) << plain.output;
  for (const char* name : {"Catalogue1", "catalogueLabel", "\"catalogue\""})
    EXPECT_EQ(plain.output.find(name), std::string::npos) << name << " in a NOMAD report";
  EXPECT_EQ(scene.run({"--catalogue", "nomad"}).output, plain.output);
  EXPECT_EQ(scene.run({"--catalogue", "gaia", "--catalogue", "nomad"}).output, plain.output);
  testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(), {"catalogue=nomad"});
  EXPECT_EQ(scene.run({}).output, plain.output);
}

}  // namespace
}  // namespace vellumar
