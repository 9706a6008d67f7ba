#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

#include "core/constants.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"
#include "fits_fixture.h"

namespace vellumar::testing {
namespace {

using FitsHeaderTest = FitsTest;

// Cards before the END card in a file written by cfitsio.
size_t cardsBeforeEnd(const std::filesystem::path& path) {
  std::string bytes = readFile(path);
  for (size_t at = 0; at + 80 <= bytes.size(); at += 80)
    if (bytes.compare(at, 8, "END     ") == 0) return at / 80;
  throw std::runtime_error("no END card in " + path.string());
}

TEST_F(FitsHeaderTest, HeaderFillingOneRecordWithEndAsCard36) {
  size_t mandatory = cardsBeforeEnd(write("probe.fit", headerOnly({})));
  std::vector<FitsKeyword> fill;
  for (size_t i = mandatory; i < 35; ++i) fill.push_back({"KEY" + std::to_string(i), (long long)i, ""});
  auto path = write("full.fit", headerOnly(fill));
  ASSERT_EQ(cardsBeforeEnd(path), 35u);
  ASSERT_EQ(std::filesystem::file_size(path), 2u * 2880);  // header record + data record
  choose(redIndex, path);

  ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));

  const auto& cards = *state.images.fitsHeaders[redIndex];
  ASSERT_EQ(cards.size(), 36u);
  EXPECT_TRUE(cards[35].starts_with("END     "));
  EXPECT_EQ(cards[35].size(), 80u);
  EXPECT_TRUE(cards[0].starts_with("SIMPLE  ="));
  EXPECT_TRUE(ui.messages().empty());
}

TEST(IsEndCard, OnlyTheEndKeywordInAnyLetterCase) {
  struct Case {
    const char* card;
    bool end;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"END", true},
           {"END                                     ", true},
           {"end     ", true},
           {"End     ", true},
           {"END     = 'value in the value field'", true},
           {"ENDTIME = '2021-03-04T05:06:07'", false},
           {"ENDX    ", false},
           {" END    ", false},
           {"EN", false},
           {"", false},
       }) {
    EXPECT_EQ(isEndCard(c.card), c.end) << '"' << c.card << '"';
  }
}

TEST(CardKeywordIs, FirstEightColumnsTrimmedInAnyLetterCase) {
  struct Case {
    const char* card;
    const char* keyword;
    bool match;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CRVAL1  =  123.4", "CRVAL1", true},
           {"crval1  =  123.4", "CRVAL1", true},
           {"  NAXIS = 2", "NAXIS", true},
           {"\tNAXIS\t = 2", "NAXIS", true},
           {"NAXIS1  = 2", "NAXIS", false},
           {"NAXIS   = 2", "NAXIS1", false},
           {"OBSERVERX= 'a'", "OBSERVER", true},  // column 9 is not part of the keyword
           {"FILTER", "FILTER", true},
           {"FILT", "FILTER", false},
           {"", "", true},
           {"crval1", "crval1", false},  // the wanted keyword is upper-case already
       }) {
    EXPECT_EQ(cardKeywordIs(c.card, c.keyword), c.match) << '"' << c.card << "\" vs " << c.keyword;
  }
}

TEST_F(FitsHeaderTest, EndtimeDoesNotEndTheHeader) {
  auto path = write("endtime.fit", headerOnly({
                                       {"ENDTIME", std::string("2021-03-04T05:06:07"), "exposure end"},
                                       {"CRVAL1", 123.456789, ""},
                                       {"CRVAL2", 45.0, ""},
                                   }));
  choose(wcsIndex, path);

  ASSERT_TRUE(loadFitsHeader(state.images, ui, wcsIndex));

  const auto& cards = *state.images.fitsHeaders[wcsIndex];
  EXPECT_EQ(cards.size(), cardsBeforeEnd(path) + 1);
  EXPECT_TRUE(cards.back().starts_with("END     "));
  EXPECT_FLOAT_EQ(getFitsDouble(state.images, ui, wcsIndex, "CRVAL2"), 45.0f);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(FitsHeaderTest, EndInAnyLetterCaseEndsTheHeader) {
  // cfitsio upper-cases an END card it is given, so these are raw bytes.
  for (const char* end : {"end", "End", "eNd"}) {
    SCOPED_TRACE(end);
    auto path = scratch.file("end.fit");
    writeFile(path, headerRecords({card("SIMPLE", "T"), card("BITPIX", "16"), card(end),
                                   card("CRVAL2", "45.0"), card("END")}) +
                        std::string(2880, '\0'));
    choose(wcsIndex, path);

    ASSERT_TRUE(loadFitsHeader(state.images, ui, wcsIndex));

    const auto& cards = *state.images.fitsHeaders[wcsIndex];
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[2], card(end));
    EXPECT_FALSE(fitsKeywordPresent(state.images, ui, wcsIndex, "CRVAL2"));
  }
}

TEST_F(FitsHeaderTest, FileEndingInsideItsHeaderIsFalseWithoutMessage) {
  // Files cfitsio would never write: cut short, or whole records without END.
  std::string oneRecord = headerRecords({card("SIMPLE", "T"), card("BITPIX", "16")});
  struct Case {
    const char* name;
    std::string bytes;
    size_t cardsKept;
  };
  for (const Case& c : std::vector<Case>{
           {"empty file", "", 0},
           {"shorter than a record", card("SIMPLE", "T"), 0},
           {"one record without END", oneRecord, 36},
           {"one record and part of the next", oneRecord + card("END"), 36},
       }) {
    SCOPED_TRACE(c.name);
    auto path = scratch.file("short.fit");
    writeFile(path, c.bytes);
    choose(greenIndex, path);
    ui.clearEvents();

    EXPECT_FALSE(loadFitsHeader(state.images, ui, greenIndex));

    ASSERT_TRUE(state.images.fitsHeaders[greenIndex].has_value());
    EXPECT_EQ(state.images.fitsHeaders[greenIndex]->size(), c.cardsKept);
    EXPECT_TRUE(ui.messages().empty());
  }
}

TEST_F(FitsHeaderTest, FileThatCannotBeReadShowsTwoMessages) {
  std::filesystem::create_directory(scratch.file("folder.fit"));
  ASSERT_EQ(::mkfifo(scratch.file("pipe.fit").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string firstMessage;
  };
  for (const Case& c : std::vector<Case>{
           {"missing file", scratch.file("none.fit").string(),
            "Cannot open file \"" + scratch.file("none.fit").string() +
                "\". No such file or directory... in function loadFitsHeader"},
           {"folder", scratch.file("folder.fit").string(),
            "Cannot open file \"" + scratch.file("folder.fit").string() +
                "\". Is a directory... in function loadFitsHeader"},
           // Opens, but every read fails.
           {"unreadable file", "/proc/self/mem",
            "Cannot read file \"/proc/self/mem\". Input/output error... in function loadFitsHeader"},
           // Neither would ever end (or even open, for a pipe without a writer).
           {"pipe", scratch.file("pipe.fit").string(),
            "Cannot open file \"" + scratch.file("pipe.fit").string() +
                "\". It is not a plain file... in function loadFitsHeader"},
           {"device", "/dev/zero",
            "Cannot open file \"/dev/zero\". It is not a plain file... in function loadFitsHeader"},
           {"no file chosen", "",
            "Cannot open file \"\". No such file or directory... in function loadFitsHeader"},
       }) {
    SCOPED_TRACE(c.name);
    choose(blueIndex, c.path);
    ui.clearEvents();

    EXPECT_FALSE(loadFitsHeader(state.images, ui, blueIndex));

    EXPECT_EQ(ui.messages(), (std::vector<std::string>{c.firstMessage, "Function loadFitsHeader failed."}));
  }
}

TEST_F(FitsHeaderTest, ReloadingASlotReplacesItsCards) {
  choose(redIndex, write("a.fit", headerOnly({{"OBJECT", std::string("M31"), ""}})));
  ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));
  choose(redIndex, write("b.fit", headerOnly({{"TELESCOP", std::string("C14"), ""}})));
  ASSERT_TRUE(loadFitsHeader(state.images, ui, redIndex));

  EXPECT_FALSE(fitsKeywordPresent(state.images, ui, redIndex, "OBJECT"));
  EXPECT_TRUE(fitsKeywordPresent(state.images, ui, redIndex, "TELESCOP"));
  EXPECT_EQ(state.images.fitsHeaders[redIndex]->size(), cardsBeforeEnd(scratch.file("b.fit")) + 1);
}

// --- keyword queries ---

class KeywordQueryTest : public FitsTest {
 protected:
  void load(std::vector<FitsKeyword> keywords, int bitpix = 16) {
    choose(wcsIndex, write("wcs.fit", headerOnly(std::move(keywords), bitpix)));
    ASSERT_TRUE(loadFitsHeader(state.images, ui, wcsIndex));
  }
  std::string notFound(const std::string& keyword) {
    return "Keyword, " + keyword + ", not found in the FITS header.";
  }
};

TEST_F(KeywordQueryTest, NumbersReadAsThirtyTwoBitValues) {
  load({{"CRVAL1", 123.456789, "reference RA"}, raw("BZERO   =             3.2768E4")}, -32);

  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "CRVAL1"), 123.45679f);
  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "crval1"), 123.45679f);
  EXPECT_EQ(getFitsInteger(state.images, ui, wcsIndex, "BITPIX"), -32);
  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "BITPIX"), -32.0f);
  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "BZERO"), 32768.0f);
  EXPECT_TRUE(ui.messages().empty());

  EXPECT_EQ(getFitsInteger(state.images, ui, wcsIndex, "BZERO"), 0);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{notFound("BZERO")});
}

TEST_F(KeywordQueryTest, AbsentKeywordGivesTheMissingValueSilently) {
  load({});
  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "CDELT1"), missingKeywordValue);
  EXPECT_EQ(getFitsInteger(state.images, ui, wcsIndex, "NAXIS3"), 0);
  EXPECT_EQ(getFitsString(state.images, ui, wcsIndex, "CTYPE1", "TAN"), "");
  EXPECT_FALSE(fitsKeywordPresent(state.images, ui, wcsIndex, "CTYPE1"));
  // A slot whose header was never read has no cards at all.
  EXPECT_EQ(getFitsDouble(state.images, ui, greenIndex, "BITPIX"), missingKeywordValue);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(KeywordQueryTest, FirstMatchingCardDecidesEvenWhenNotANumber) {
  load({raw("CRVAL2  = 'north'"), raw("CRVAL2  =                 45.5"),
        raw("CDELT1  =               0.0002"), raw("CDELT1  = 'second'")});

  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "CRVAL2"), missingKeywordValue);
  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "CDELT1"), 0.0002f);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{notFound("CRVAL2")});
}

TEST_F(KeywordQueryTest, NumberGrammarOfDoubleValues) {
  struct Case {
    const char* value;
    float expected;
  };
  const std::vector<Case> cases = {
      {"-1.5E-3", -0.0015f},
      {"2.5e+2", 250.0f},
      {"+7", 7.0f},
      {"7.", 7.0f},
      {"12 / with a comment", 12.0f},
      {"12/no blank before the slash", 12.0f},
      {"1.0D3", missingKeywordValue},
      {"1,5", missingKeywordValue},
      {"12abc", missingKeywordValue},
      {"'12'", missingKeywordValue},
      {"T", missingKeywordValue},
      {"", missingKeywordValue},
      {"/ only a comment", missingKeywordValue},
      {"0x10", missingKeywordValue},
      {"inf", missingKeywordValue},
      {"1e999", missingKeywordValue},
      {"-3.5e38", missingKeywordValue},
      {"3.4e38", 3.4e38f},
  };
  std::vector<FitsKeyword> cards;
  for (size_t i = 0; i < cases.size(); ++i)
    cards.push_back(raw("VAL" + std::to_string(i) + std::string(8 - 3 - std::to_string(i).size(), ' ') +
                        "= " + cases[i].value));
  load(cards);
  for (size_t i = 0; i < cases.size(); ++i) {
    ui.clearEvents();
    std::string key = "VAL" + std::to_string(i);
    EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, key), cases[i].expected) << cases[i].value;
    bool fails = cases[i].expected == missingKeywordValue;
    EXPECT_EQ(ui.messages().size(), fails ? 1u : 0u) << cases[i].value;
  }
}

TEST_F(KeywordQueryTest, ValueBeyondTheFloatRangeIsAnError) {
  load({raw("CDELT1  =               1E39")});
  EXPECT_EQ(getFitsDouble(state.images, ui, wcsIndex, "CDELT1"), missingKeywordValue);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"The value 1E39 of keyword CDELT1 is outside the 32-bit floating-point "
                                     "range... in function getFitsDouble"});
}

TEST_F(KeywordQueryTest, NumberGrammarOfIntegerValues) {
  struct Case {
    const char* value;
    int32_t expected;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"+7", 7, false},
      {"-2147483648", INT32_MIN, false},
      {"2147483647", INT32_MAX, false},
      {"2147483648", 0, true},
      {"+-7", 0, true},
      {"7.0", 0, true},
      {"1E3", 0, true},
      {"'16'", 0, true},
      {"", 0, true},
  };
  std::vector<FitsKeyword> cards;
  for (size_t i = 0; i < cases.size(); ++i)
    cards.push_back(raw("INT" + std::to_string(i) + std::string(8 - 3 - std::to_string(i).size(), ' ') +
                        "= " + cases[i].value));
  load(cards);
  for (size_t i = 0; i < cases.size(); ++i) {
    ui.clearEvents();
    std::string key = "INT" + std::to_string(i);
    EXPECT_EQ(getFitsInteger(state.images, ui, wcsIndex, key), cases[i].expected) << cases[i].value;
    EXPECT_EQ(ui.messages(),
              cases[i].fails ? std::vector<std::string>{notFound(key)} : std::vector<std::string>{})
        << cases[i].value;
  }
}

TEST_F(KeywordQueryTest, ContainmentIsTestedOnTheValueTokenAsStored) {
  load({{"CTYPE1", std::string("RA---TAN"), ""},
        {"CTYPE2", std::string("dec--tan"), ""},
        {"CTYPE3", std::string("RA TAN"), ""},
        {"CTYPE4", std::string("RA---SIN"), "not TAN"}});
  struct Case {
    const char* keyword;
    const char* wanted;
    const char* result;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CTYPE1", "TAN", "TAN"},
           {"CTYPE1", "tan", "TAN"},
           {"CTYPE1", "DEC", ""},
           {"CTYPE1", "'RA", "'RA"},
           {"CTYPE2", "TAN", ""},
           {"CTYPE3", "TAN", ""},  // the token ends at the blank inside the string
           {"CTYPE4", "TAN", ""},  // the comment is not part of the token
           {"CTYPE9", "TAN", ""},
       }) {
    EXPECT_EQ(getFitsString(state.images, ui, wcsIndex, c.keyword, c.wanted), c.result)
        << c.keyword << " " << c.wanted;
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(KeywordQueryTest, QueriesLetTheWindowRunOnce) {
  load({{"BITPIX2", (long long)5, ""}});
  int before = ui.processMessagesCount();
  getFitsInteger(state.images, ui, wcsIndex, "BITPIX");
  getFitsString(state.images, ui, wcsIndex, "CTYPE1", "TAN");
  fitsKeywordPresent(state.images, ui, wcsIndex, "CTYPE1");
  EXPECT_EQ(ui.processMessagesCount() - before, 3);
}

TEST_F(KeywordQueryTest, SlotOutsideTheTableIsReportedWithTheQuerysSuffix) {
  EXPECT_EQ(getFitsDouble(state.images, ui, 5, "BITPIX"), missingKeywordValue);
  EXPECT_EQ(getFitsInteger(state.images, ui, 0, "BITPIX"), 0);
  EXPECT_EQ(getFitsString(state.images, ui, -1, "CTYPE1", "TAN"), "");
  EXPECT_FALSE(fitsKeywordPresent(state.images, ui, 9, "BITPIX"));
  EXPECT_FALSE(loadFitsHeader(state.images, ui, 0));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{
                               "Image slot 5 does not exist... in function getFitsDouble",
                               "Image slot 0 does not exist... in function getFitsInteger",
                               "Image slot -1 does not exist... in function getFitsString",
                               "Image slot 9 does not exist... in function fitsKeywordPresent",
                               "Image slot 0 does not exist... in function loadFitsHeader",
                               "Function loadFitsHeader failed.",
                           }));
}

}  // namespace
}  // namespace vellumar::testing
