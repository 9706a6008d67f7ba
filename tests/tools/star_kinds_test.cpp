// Where each kind of star lies against the program's image tests: the
// usable area inside the default dead zone, the border, off the image inside
// the search circle, crowded pairs; and stars kept apart otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "field_fixture.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PlateSolution;
using synthetic::StarKind;
using synthetic::SyntheticStar;

struct KindsCase {
  const char* name;
  PlateSolution form;
  bool mirror;
};
void PrintTo(const KindsCase& c, std::ostream* out) { *out << c.name; }

class StarKinds : public ::testing::TestWithParam<KindsCase> {};

TEST_P(StarKinds, LieWhereTheProgramsOnImageTestSortsThem) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.width = 900;
  o.height = 700;
  o.plateSolution = GetParam().form;
  o.mirrorRgb = GetParam().mirror;
  o.rotation = 20;
  o.counts = {.solar = 80, .border = 20, .offImage = 20, .offColour = 30, .offMagnitude = 30, .crowded = 15};
  const auto field = synthetic::generateField(o, scratch.path());
  const int dz = field.defaultDeadZone;
  ASSERT_EQ(dz, 70);
  const double circle = field.searchRadiusArcmin * 60 / o.pixelScale;
  const double cx = (o.width + 1) / 2.0, cy = (o.height + 1) / 2.0;

  // The program's strict test on the projected position: FITS positions for
  // the CD matrix, array positions (FITS less 1) for CDELT.
  const auto programOnImage = [&](const SyntheticStar& s, double shift) {
    const double px = std::nearbyint(s.wcsX - shift), py = std::nearbyint(s.wcsY - shift);
    return dz < px && px < o.width - dz && dz < py && py < o.height - dz;
  };
  for (const SyntheticStar& s : field.stars) {
    SCOPED_TRACE(kindName(s.kind) + " at " + std::to_string(s.wcsX) + ", " + std::to_string(s.wcsY));
    EXPECT_LE(std::hypot(s.wcsX - cx, s.wcsY - cy), circle + 1e-6) << "outside the search circle";
    switch (s.kind) {
      case StarKind::Solar:
      case StarKind::Outlier:
      case StarKind::Crowded:
        EXPECT_TRUE(programOnImage(s, 0.0) && programOnImage(s, 1.0));
        EXPECT_TRUE(s.onImage);
        break;
      case StarKind::Border:
        EXPECT_FALSE(programOnImage(s, 0.0) || programOnImage(s, 1.0));
        EXPECT_TRUE(s.onImage);
        break;
      case StarKind::OffImage:
        EXPECT_FALSE(s.onImage);
        break;
      case StarKind::OffColour:
      case StarKind::OffMagnitude:
        EXPECT_TRUE(s.onImage);
        break;
    }
  }

  // Each crowded star sits 8 to 20 pixels from a brighter solar star in x
  // and in y, so that a crowding test of 25 pixels drops it.
  for (const SyntheticStar& c : field.stars) {
    if (c.kind != StarKind::Crowded) continue;
    const bool beside = std::any_of(field.stars.begin(), field.stars.end(), [&](const SyntheticStar& s) {
      const double dx = std::abs(s.wcsX - c.wcsX), dy = std::abs(s.wcsY - c.wcsY);
      return s.kind == StarKind::Solar && s.vMag + 0.299 <= c.vMag && dx >= 7.99 && dx <= 20.01 &&
             dy >= 7.99 && dy <= 20.01;
    });
    EXPECT_TRUE(beside) << "crowded star at " << c.wcsX << ", " << c.wcsY;
  }

  // Apart from the crowded pairs no two stars on the image share a 20-pixel box.
  for (std::size_t i = 0; i < field.stars.size(); ++i)
    for (std::size_t j = i + 1; j < field.stars.size(); ++j) {
      const SyntheticStar &a = field.stars[i], &b = field.stars[j];
      if (a.kind == StarKind::Crowded || b.kind == StarKind::Crowded || !a.onImage || !b.onImage) continue;
      EXPECT_FALSE(std::abs(a.wcsX - b.wcsX) < 20 && std::abs(a.wcsY - b.wcsY) < 20)
          << a.wcsX << "," << a.wcsY << " and " << b.wcsX << "," << b.wcsY;
    }
}

INSTANTIATE_TEST_SUITE_P(EachForm, StarKinds,
                         ::testing::Values(KindsCase{"Cdelt", PlateSolution::CdeltCrota, false},
                                           KindsCase{"CdMatrixMirrored", PlateSolution::CdMatrix, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StarKinds, SearchRadiusIsHalfTheDiagonalAtMost75ArcMinutes) {
  FieldOptions o;
  o.width = 4000;
  o.height = 3000;
  o.pixelScale = 1.0;  // 4000 x 3000 at 1 arc second: 41.667 arc minutes
  EXPECT_NEAR(synthetic::searchRadiusArcmin(o), 41.6667, 1e-4);
  o.pixelScale = 3.0;
  EXPECT_EQ(synthetic::searchRadiusArcmin(o), 75.0);
  ScratchFolder scratch;
  const FieldOptions small = smallField();
  EXPECT_EQ(synthetic::generateField(small, scratch.path()).searchRadiusArcmin,
            synthetic::searchRadiusArcmin(small));
}

TEST(StarKinds, DeadZoneIsATenthOfTheHeightRounded) {
  FieldOptions o;
  for (const auto& [height, zone] : {std::pair{2048, 205}, {1000, 100}, {1200, 120}, {16, 2}}) {
    o.height = height;
    EXPECT_EQ(synthetic::defaultDeadZone(o), zone) << height;
  }
}

}  // namespace
}  // namespace vellumar::testing
