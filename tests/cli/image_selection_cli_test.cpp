// Choosing the files through vellumar-cli: several files at once sorted by
// their filters, the red-file mode, and PixInsight data with its question.
#include <gtest/gtest.h>

#include "cli/cli_harness.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using testing::CliResult;
using testing::ScratchFolder;

TEST(ChoosingFiles, SeveralFilesInTheRedFieldAreSortedByTheirFilters) {
  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field = synthetic::generateField(FieldOptions(), images.path());
  testing::FitsImage luminance;
  luminance.width = luminance.height = 8;
  luminance.stored.assign(64, 100);
  luminance.keywords = {{"FILTER", std::string("Lum"), ""}};
  testing::writeFits(images.file("lum.fit"), luminance);

  CliResult run = testing::runCli({"--folder", program.path().string(), "--rgb", field.blue.string(),
                                   images.file("lum.fit").string(), field.red.string(), field.green.string(),
                                   "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(testing::jsonControlText(run.output, "Edit1"), field.red.string());
  EXPECT_EQ(testing::jsonControlText(run.output, "Edit2"), field.green.string());
  EXPECT_EQ(testing::jsonControlText(run.output, "Edit3"), field.blue.string());
  EXPECT_TRUE(testing::jsonMessages(run.output).empty());
}

TEST(ChoosingFiles, TheRedImageCanCarryThePlateSolution) {
  ScratchFolder images;
  ScratchFolder program;
  // The generated colour images carry the plate solution too.
  synthetic::SyntheticField field = synthetic::generateField(FieldOptions(), images.path());
  testing::CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  // Typing the mode into the WCS field keeps "Calibrate Image" as the last
  // plate-solved image left it: enabled here.
  CliResult run = testing::runCli({"--folder", program.path().string(), "--wcs", field.wcs.string(), "--set",
                                   "Edit5=Using Red File", "--red", field.red.string(), "--green",
                                   field.green.string(), "--blue", field.blue.string(), "--calibrate", "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor,
              0.02 * field.expectedGreenFactor);
  EXPECT_NE(testing::jsonStateValue(run.output, "vizierPosition")->find("&-c="), std::string::npos);
  EXPECT_EQ(testing::jsonStateValue(run.output, "lastDownloadKey"), "Using Red File23");
}

TEST(ChoosingFiles, TheRadiusLabelShowsTheRadiusTheQueryAsksFor) {
  // Half the diagonal of 1600 x 1200 pixels of 1.2 arc seconds is 20 arc
  // minutes, a hair less in 32-bit floats: asked for as 20.000.
  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field = synthetic::generateField(FieldOptions(), images.path());
  CliResult run = testing::runCli({"--folder", program.path().string(), "--wcs", field.wcs.string(), "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string query = *testing::jsonStateValue(run.output, "vizierPosition");
  EXPECT_TRUE(query.ends_with("&-c.rm=20.000")) << query;
  EXPECT_EQ(testing::jsonControlText(run.output, "searLabel"), "20.0 ArcMin");
}

TEST(ChoosingFiles, CalibrateIsNotClickableBeforeAPlateSolvedImage) {
  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field = synthetic::generateField(FieldOptions(), images.path());
  CliResult run = testing::runCli({"--folder", program.path().string(), "--red", field.red.string(), "--green",
                                   field.green.string(), "--blue", field.blue.string(), "--calibrate", "--json"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errors.find("Calibrate Image"), std::string::npos) << run.errors;
  EXPECT_TRUE(testing::jsonMessages(run.output).empty());
}

TEST(ChoosingFiles, PixInsightDataAskAboutTheFlipAndCalibrateFromScaledCopies) {
  ScratchFolder images;
  ScratchFolder program;
  FieldOptions options;
  options.format = synthetic::PixelFormat::Float32;
  options.pixInsight = true;
  options.plateSolution = synthetic::PlateSolution::CdMatrix;
  synthetic::SyntheticField field = synthetic::generateField(options, images.path());
  testing::CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  // The data are not mirrored, so the flip question is answered no.
  CliResult run = testing::runCli({"--folder", program.path().string(), "--red", field.red.string(), "--green",
                                   field.green.string(), "--blue", field.blue.string(), "--answer", "no", "--wcs",
                                   field.wcs.string(), "--calibrate", "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("\"questions\": [{\"text\": "), std::string::npos);
  EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor,
              0.02 * field.expectedGreenFactor);
  EXPECT_NEAR(testing::jsonNumber(run.output, "blueFactor"), field.expectedBlueFactor,
              0.02 * field.expectedBlueFactor);
  // The scaled copies are removed when the window closes.
  EXPECT_FALSE(std::filesystem::exists(program.file("red_temp_Vell.FIT")));
}

}  // namespace
}  // namespace vellumar
