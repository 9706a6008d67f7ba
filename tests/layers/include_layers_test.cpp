// The include rules over the real source tree, and over small planted trees
// that show each kind of breach being caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_rules.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

std::string describe(const std::vector<LayerViolation>& violations) {
  std::string text;
  for (const LayerViolation& v : violations)
    text +=
        v.file.string() + ":" + std::to_string(v.line) + ": #include " + v.include + " — " + v.reason + "\n";
  return text;
}

TEST(IncludeLayers, TheSourceTreeKeepsItsLayers) {
  const std::vector<LayerViolation> violations = findLayerViolations(VELLUMAR_SOURCE_DIR "/src");
  EXPECT_TRUE(violations.empty()) << describe(violations);
}

struct PlantedInclude {
  const char* name;
  const char* file;  // relative to the planted src/
  const char* line;
  bool allowed;
};

class PlantedIncludes : public ::testing::TestWithParam<PlantedInclude> {};

TEST_P(PlantedIncludes, AreJudgedByTheLayerTable) {
  const PlantedInclude& c = GetParam();
  ScratchFolder tree;
  const auto file = tree.path() / c.file;
  std::filesystem::create_directories(file.parent_path());
  writeFile(file, std::string("#pragma once\n") + c.line + "\nint x;\n");
  const std::vector<LayerViolation> violations = findLayerViolations(tree.path());
  if (c.allowed) {
    EXPECT_TRUE(violations.empty()) << describe(violations);
  } else {
    ASSERT_EQ(violations.size(), 1u) << describe(violations);
    EXPECT_EQ(violations[0].file, std::filesystem::path(c.file));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedIncludes,
    ::testing::Values(
        PlantedInclude{"OwnFolder", "fits/a.cpp", "#include \"fits/pixel_format.h\"", true},
        PlantedInclude{"LowerLayer", "run/a.cpp", "#include \"photometry/background.h\"", true},
        PlantedInclude{"FrontEndOverEverything", "cli/a.cpp", "#include \"selection/image_selection.h\"",
                       true},
        PlantedInclude{"StandardHeader", "core/a.h", "#include <vector>", true},
        PlantedInclude{"QtInUi", "ui/a.cpp", "#include <QWidget>", true},
        PlantedInclude{"LowerIncludesHigher", "fits/a.cpp", "#include \"run/calibration_run.h\"", false},
        PlantedInclude{"CoreIncludesFits", "core/a.h", "#include \"fits/fits_header.h\"", false},
        PlantedInclude{"PeerIncludesPeer", "sextractor/a.cpp", "#include \"photometry/star_table.h\"", false},
        PlantedInclude{"LogicIncludesFrontEnd", "run/a.cpp", "#include \"ui/main_window.h\"", false},
        PlantedInclude{"QtOutsideUi", "core/a.cpp", "#include <QString>", false},
        PlantedInclude{"QtInTheCli", "cli/a.cpp", "  #  include <QtCore/QObject>", false},
        PlantedInclude{"UnknownTarget", "run/a.cpp", "#include \"plugins/extra.h\"", false},
        PlantedInclude{"UnknownFolder", "plugins/a.cpp", "#include <vector>", false}),
    [](const ::testing::TestParamInfo<PlantedInclude>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
