// The Gaia query as text: the search circle read from the NOMAD query's
// position part, the ADQL text to the letter, and the TAP request URL.
#include "catalogue/gaia_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/errors.h"

namespace vellumar {
namespace {

const std::string fieldAdql =
    "SELECT TOP 100000 g.source_id, g.ra, g.dec, g.pmra, g.pmdec, g.ref_epoch, p.b_jkc_mag, p.v_jkc_mag, "
    "p.r_jkc_mag FROM gaiadr3.gaia_source AS g JOIN gaiadr3.synthetic_photometry_gspc AS p ON p.source_id = "
    "g.source_id WHERE 1 = CONTAINS(POINT('ICRS', g.ra, g.dec), CIRCLE('ICRS', 83.822083, -5.391111, "
    "0.20000000)) AND p.v_jkc_mag >= 15.999 AND p.v_jkc_mag <= 19.001 ORDER BY p.v_jkc_mag";

TEST(GaiaQuery, TheAdqlTextOfAFieldToTheLetter) {
  std::optional<GaiaQuery> query = gaiaQueryOfField("&-c=83.822083-5.391111&-c.rm=12.000", 16.0f, 19.0f);
  ASSERT_TRUE(query);
  EXPECT_EQ(gaiaAdqlQuery(*query), fieldAdql);
}

TEST(GaiaQuery, TheCircleIsRoundedAndTheWindowWidenedOutward) {
  GaiaQuery query{359.9999995, 89.25, 75.0, 16.1f, 18.4999f};
  const std::string adql = gaiaAdqlQuery(query);
  EXPECT_NE(adql.find("CIRCLE('ICRS', 360.000000, 89.250000, 1.25000000))"), std::string::npos) << adql;
  // 16.1 as a float is 16.1000004: the window starts at 16.099, a thousandth
  // below it; 18.4999 ends at 18.501.
  EXPECT_NE(adql.find("p.v_jkc_mag >= 16.099 AND p.v_jkc_mag <= 18.501 "), std::string::npos) << adql;
}

TEST(GaiaQuery, NumbersThatAreNotFiniteAreRefused) {
  GaiaQuery query{10.0, 20.0, 5.0, 16.0f, std::numeric_limits<float>::infinity()};
  EXPECT_THROW(gaiaAdqlQuery(query), OperationError);
  query.maxMag = 19.0f;
  query.centreRa = std::nan("");
  EXPECT_THROW(gaiaQueryUrl("http://tap", query), OperationError);
}

struct PositionCase {
  const char* name;
  const char* position;
  std::optional<GaiaQuery> expected;  // nothing: refused
};
void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class CircleOfTheField : public ::testing::TestWithParam<PositionCase> {};

TEST_P(CircleOfTheField, IsReadOnlyFromThePositionPartTheProgramWrites) {
  const PositionCase& c = GetParam();
  std::optional<GaiaQuery> query = gaiaQueryOfField(c.position, 16.0f, 19.0f);
  ASSERT_EQ(query.has_value(), c.expected.has_value());
  if (!query) return;
  EXPECT_DOUBLE_EQ(query->centreRa, c.expected->centreRa);
  EXPECT_DOUBLE_EQ(query->centreDec, c.expected->centreDec);
  EXPECT_DOUBLE_EQ(query->radiusArcmin, c.expected->radiusArcmin);
  EXPECT_EQ(query->minMag, 16.0f);
  EXPECT_EQ(query->maxMag, 19.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CircleOfTheField,
    ::testing::Values(
        PositionCase{"NorthernField", "&-c=150.000000+30.000000&-c.rm=20.000", GaiaQuery{150.0, 30.0, 20.0}},
        PositionCase{"SouthernField", "&-c=0.000001-89.999999&-c.rm=0.500",
                     GaiaQuery{0.000001, -89.999999, 0.5}},
        PositionCase{"NoPositionYet", "", std::nullopt},
        PositionCase{"NoRadius", "&-c=150.000000+30.000000", std::nullopt},
        PositionCase{"DeclinationWithoutSign", "&-c=150.00030.000000&-c.rm=20.000", std::nullopt},
        PositionCase{"SomethingAfterTheRadius", "&-c=150.0+30.0&-c.rm=20.000&-out.max=9", std::nullopt},
        PositionCase{"AnExponent", "&-c=1e2+30.0&-c.rm=20.000", std::nullopt},
        PositionCase{"RightAscensionBeyond360", "&-c=360.5+30.0&-c.rm=20.000", std::nullopt},
        PositionCase{"DeclinationBeyondThePole", "&-c=150.0+90.5&-c.rm=20.000", std::nullopt},
        PositionCase{"ZeroRadius", "&-c=150.0+30.0&-c.rm=0.000", std::nullopt}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(GaiaQuery, TheRequestIsASynchronousAdqlQueryInCsvWithTheTextPercentEncoded) {
  GaiaQuery query = *gaiaQueryOfField("&-c=83.822083-5.391111&-c.rm=12.000", 16.0f, 19.0f);
  const std::string url = gaiaQueryUrl("https://gea.esac.esa.int/tap-server/tap/", query);
  const std::string start =
      "https://gea.esac.esa.int/tap-server/tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=";
  ASSERT_EQ(url.substr(0, start.size()), start);
  EXPECT_EQ(url.substr(start.size()), percentEncode(fieldAdql));
  EXPECT_EQ(url.find_first_of(" '(),=<>", start.size()), std::string::npos) << url;
  EXPECT_EQ(gaiaQueryUrl("", query), "");
}

TEST(GaiaQuery, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
  EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percentEncode("1 = CONTAINS('ICRS', 1.5)"), "1%20%3D%20CONTAINS%28%27ICRS%27%2C%201.5%29");
  EXPECT_EQ(percentEncode(std::string("&+#%\n\xC3\xA9\0", 8)), "%26%2B%23%25%0A%C3%A9%00");
}

}  // namespace
}  // namespace vellumar
