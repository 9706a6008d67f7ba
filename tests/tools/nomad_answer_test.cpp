// The NOMAD answer: 52 header lines, one data row per star with the fields
// the program reads at 0, 1, 11, 13 and 15, no empty field, one closing
// line; the catalogue values of each kind of star on the right side of the
// program's windows, compared in 32-bit floating point as the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::StarKind;
using synthetic::SyntheticStar;

double numberField(const std::string& field) {
  std::string text = field;
  text.erase(0, text.find_first_not_of(' '));
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(ec == std::errc() && ptr == text.data() + text.size()) << "not a number: \"" << field << "\"";
  return value;
}

TEST(NomadAnswer, HasTheLayoutTheParserReads) {
  ScratchFolder scratch;
  const auto field = synthetic::generateField(smallField(), scratch.path());
  const auto lines = readLines(field.answer);
  ASSERT_EQ(lines.size(), field.stars.size() + synthetic::nomadHeaderLines + 1);
  ASSERT_GE(lines.size(), 75u) << "fewer lines would read as a field NOMAD does not cover";

  for (int i = 0; i < synthetic::nomadHeaderLines; ++i) {
    const auto fields = tabFields(lines[static_cast<std::size_t>(i)]);
    // No header line could pass for a data row: too few fields or no numbers.
    if (fields.size() >= 16) {
      EXPECT_NE(fields[11].find_first_of("-mB"), std::string::npos) << lines[static_cast<std::size_t>(i)];
    }
  }
  EXPECT_EQ(lines[49].substr(0, 10), "_RAJ\t_DEJ\t");  // column names, units, dashes close the header
  EXPECT_EQ(lines[51].substr(0, 5), "-----");
  EXPECT_EQ(lines.back().substr(0, 5), "#END#");

  std::set<std::string> designations;
  for (std::size_t i = 0; i < field.stars.size(); ++i) {
    const SyntheticStar& star = field.stars[i];
    const std::string& line = lines[i + synthetic::nomadHeaderLines];
    SCOPED_TRACE(line);
    const auto fields = tabFields(line);
    ASSERT_EQ(fields.size(), 21u);
    for (const std::string& f : fields) EXPECT_FALSE(f.empty()) << "an empty field would shift the columns";
    EXPECT_EQ(numberField(fields[0]), star.ra);
    EXPECT_EQ(numberField(fields[1]), star.dec);
    EXPECT_EQ(numberField(fields[11]), star.bMag);
    EXPECT_EQ(numberField(fields[13]), star.vMag);
    EXPECT_EQ(numberField(fields[15]), star.rMag);
    EXPECT_TRUE(designations.insert(fields[2]).second) << "designation twice";
    // The query asks the server for B, V and R from 10 to 20 only.
    for (double mag : {star.bMag, star.vMag, star.rMag}) {
      EXPECT_GE(mag, 10.0);
      EXPECT_LE(mag, 20.0);
    }
  }
}

TEST(NomadAnswer, KindsLieOnTheirSideOfTheWindowsInSinglePrecision) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.counts = {.solar = 60, .border = 10, .offImage = 10, .offColour = 60, .offMagnitude = 60, .crowded = 10};
  o.width = 600;
  o.height = 500;
  const auto field = synthetic::generateField(o, scratch.path());
  std::map<StarKind, int> seen;
  for (const SyntheticStar& s : field.stars) {
    SCOPED_TRACE(kindName(s.kind));
    const float b = static_cast<float>(s.bMag), v = static_cast<float>(s.vMag),
                r = static_cast<float>(s.rMag);
    const float bv = b - v, vr = v - r;
    const bool colourIn = bv >= 0.6f && bv <= 0.7f && vr >= 0.2f && vr <= 0.6f;
    const bool magIn = std::min({b, v, r}) >= 16.0f && std::max({b, v, r}) <= 19.0f;
    EXPECT_EQ(colourIn, s.kind != StarKind::OffColour) << "B-V " << bv << " V-R " << vr;
    EXPECT_EQ(magIn, s.kind != StarKind::OffMagnitude) << b << " " << v << " " << r;
    // Nor inside the window of the program's defaults button, 14 to 18.
    const bool buttonWindow = std::min({b, v, r}) >= 14.0f && std::max({b, v, r}) <= 18.0f;
    if (s.kind == StarKind::OffMagnitude) {
      EXPECT_FALSE(buttonWindow) << b << " " << v << " " << r;
    }
    ++seen[s.kind];
  }
  EXPECT_EQ(seen[StarKind::Solar], 60);
  EXPECT_EQ(seen[StarKind::Border], 10);
  EXPECT_EQ(seen[StarKind::OffImage], 10);
  EXPECT_EQ(seen[StarKind::OffColour], 60);
  EXPECT_EQ(seen[StarKind::OffMagnitude], 60);
  EXPECT_EQ(seen[StarKind::Crowded], 10);
}

TEST(NomadAnswer, FieldWithoutStarsIsTooShortToCoverTheField) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.counts = {};
  const auto field = synthetic::generateField(o, scratch.path());
  const auto lines = readLines(field.answer);
  EXPECT_EQ(lines.size(), 53u);
  EXPECT_LT(lines.size(), 75u);
}

TEST(NomadAnswer, HeaderNamesTheQueryPosition) {
  const std::string text = synthetic::nomadAnswer({}, 10.5, -5.25, 16.8);
  EXPECT_NE(text.find("-c=10.500000-5.250000&-c.rm=16.800"), std::string::npos);
}

}  // namespace
}  // namespace vellumar::testing
