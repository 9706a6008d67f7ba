// A TAP service's error document recognised, with the message it carries,
// in the forms services write it; anything else is no error document.
#include "catalogue/tap_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scratch_folder.h"

namespace vellumar {
namespace {

struct DocumentCase {
  const char* name;
  std::string document;
  std::optional<std::string> message;  // nothing: no error document
};
void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

std::string votable(const std::string& resource) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<VOTABLE version=\"1.3\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
         "<RESOURCE type=\"results\">\n" +
         resource + "\n</RESOURCE>\n</VOTABLE>\n";
}

class TapErrorDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(TapErrorDocuments, GiveTheirMessageOrNothing) {
  EXPECT_EQ(tapErrorMessage(GetParam().document), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TapErrorDocuments,
    ::testing::Values(
        DocumentCase{"AsTapDescribesIt",
                     votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\">Table gaiadr3.gaia_sorce does not "
                             "exist</INFO>"),
                     "Table gaiadr3.gaia_sorce does not exist"},
        DocumentCase{"AttributesTheOtherWayRoundInSingleQuotes",
                     votable("<INFO value='ERROR' name='QUERY_STATUS'>timeout</INFO>"), "timeout"},
        DocumentCase{"EntitiesAndCharacterReferencesDecoded",
                     votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\">a &lt; b &amp;&amp; &quot;c&quot; "
                             "&#233;t&#xE9;</INFO>"),
                     "a < b && \"c\" \xC3\xA9t\xC3\xA9"},
        DocumentCase{
            "ACdataSectionTakenAsItIs",
            votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\"><![CDATA[near \"</\": <syntax>]]></INFO>"),
            "near \"</\": <syntax>"},
        DocumentCase{
            "LinesAndBlanksMadeOne",
            votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\">\n   Cannot parse\n\tquery\r\n </INFO>"),
            "Cannot parse query"},
        DocumentCase{
            "ANamespacePrefix",
            "<v:VOTABLE xmlns:v=\"http://www.ivoa.net/xml/VOTable/v1.3\"><v:RESOURCE type=\"results\">"
            "<v:INFO name=\"QUERY_STATUS\" value=\"ERROR\">busy</v:INFO></v:RESOURCE></v:VOTABLE>",
            "busy"},
        DocumentCase{"OtherInfoElementsFirst",
                     votable("<INFO name=\"provider\" value=\"ESAC\">ESA</INFO>\n"
                             "<INFO name=\"QUERY_STATUS\" value=\"ERROR\">out of memory</INFO>"),
                     "out of memory"},
        DocumentCase{"AnEmptyMessage", votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\"/>"),
                     "(no message)"},
        DocumentCase{
            "ALongMessageIsCut",
            votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\">" + std::string(1000, 'x') + "</INFO>"),
            std::string(longestTapMessage, 'x') + "..."},
        DocumentCase{"AnAnswerWithStatusOk",
                     votable("<INFO name=\"QUERY_STATUS\" value=\"OK\"/><TABLE><DATA/></TABLE>"),
                     std::nullopt},
        DocumentCase{"AnOverflowIsNoError", votable("<INFO name=\"QUERY_STATUS\" value=\"OVERFLOW\"/>"),
                     std::nullopt},
        DocumentCase{"AnInfoOutsideAVotable",
                     "<html><INFO name=\"QUERY_STATUS\" value=\"ERROR\">x</INFO></html>", std::nullopt},
        DocumentCase{"AnInformationTagIsNoInfoTag",
                     votable("<INFORMATION name=\"QUERY_STATUS\" value=\"ERROR\">x</INFORMATION>"),
                     std::nullopt},
        DocumentCase{"ACsvAnswer", "source_id,ra,dec\n1,2,3\n", std::nullopt},
        DocumentCase{"AnUnclosedTag", votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR"), std::nullopt}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

TEST(TapErrorInFile, ReadsTheStartOfTheFileOnly) {
  testing::ScratchFolder folder;
  testing::writeFile(folder.file("short.xml"),
                     votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\">quota exceeded</INFO>"));
  EXPECT_EQ(tapErrorInFile(folder.file("short.xml")), "quota exceeded");
  // An answer of CSV rows, then something that looks like an error document
  // far beyond the first 64 KB: a table, not an error.
  testing::writeFile(
      folder.file("long.csv"),
      std::string(70000, 'x') + votable("<INFO name=\"QUERY_STATUS\" value=\"ERROR\">late</INFO>"));
  EXPECT_EQ(tapErrorInFile(folder.file("long.csv")), std::nullopt);
  EXPECT_EQ(tapErrorInFile(folder.file("missing.xml")), std::nullopt);
}

}  // namespace
}  // namespace vellumar
