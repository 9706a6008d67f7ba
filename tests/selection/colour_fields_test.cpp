// Choosing the red, green and blue images: one file or several sorted by
// their FILTER keyword, rejected formats and headers per field, and the
// red-file mode in which the red image carries the plate solution.
#include <gtest/gtest.h>

#include <functional>

#include "selection/image_selection.h"
#include "selection/selection_fixture.h"

namespace vellumar {
namespace {

using testing::askBlue;
using testing::askGreen;
using testing::askRed;
using testing::colourImage;
using testing::FieldCommand;
using testing::promptText;
using testing::unsupportedFormatText;
using testing::Window;

TEST(RedField, SeveralFilesAreSortedByFilterAndOthersIgnored) {
  Window w;
  const std::string blue = w.write("b.fit", colourImage("Blue"));
  const std::string lum = w.write("l.fit", colourImage("Lum"));
  const std::string red = w.write("r.fit", colourImage("Red"));
  const std::string green = w.write("g.fit", colourImage("Green"));
  w.choose({blue, lum, red, green});

  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);

  ASSERT_EQ(w.ui.fileDialogs().size(), 1u);
  EXPECT_EQ(w.ui.fileDialogs()[0].title, "Select Red or R,G & B FITS Image(s)");
  EXPECT_EQ(w.ui.fileDialogs()[0].filter, fitsImageFilter);
  EXPECT_TRUE(w.ui.fileDialogs()[0].multipleSelection);
  EXPECT_EQ(w.ui.text(Control::Edit1), red);
  EXPECT_EQ(w.ui.text(Control::Edit2), green);
  EXPECT_EQ(w.ui.text(Control::Edit3), blue);
  EXPECT_EQ(w.state.images.imageInfo[redIndex].fileName, red);
  EXPECT_EQ(w.state.images.imageInfo[greenIndex].fileName, green);
  EXPECT_EQ(w.state.images.imageInfo[blueIndex].fileName, blue);
  EXPECT_EQ(w.state.images.fileType, formatUnsigned16);
  for (int slot = redIndex; slot <= blueIndex; ++slot)
    EXPECT_EQ(w.state.images.fileTypes[slot], formatUnsigned16);
  EXPECT_TRUE(w.ui.messages().empty()) << ::testing::PrintToString(w.ui.messages());
  EXPECT_FALSE(w.ui.busyCursor());
  EXPECT_EQ(w.ui.caretMovedToEnd(),
            (std::vector<Control>{Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5}));
}

TEST(RedField, LaterFileOfOneColourStaysChosen) {
  Window w;
  const std::string first = w.write("first.fit", colourImage("Green"));
  const std::string second = w.write("second.fit", colourImage("GREEN"));
  w.choose({first, second});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.text(Control::Edit2), second);
  EXPECT_EQ(w.ui.text(Control::Edit1), promptText);
}

TEST(RedField, OneFileIsTheRedImageWhateverItsFilter) {
  Window w;
  const std::string green = w.write("g.fit", colourImage("Green"));
  w.choose({green});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.text(Control::Edit1), green);
  EXPECT_EQ(w.state.images.imageInfo[redIndex].fileName, green);
  EXPECT_EQ(w.ui.text(Control::Edit2), promptText);
  EXPECT_EQ(w.state.images.fileTypes[redIndex], formatUnsigned16);
  EXPECT_TRUE(w.ui.messages().empty());
}

TEST(ColourFields, CancelledDialogChangesNothing) {
  struct Case {
    FieldCommand handler;
    const char* title;
    bool multiple;
  };
  for (const Case& c :
       {Case{askRed, "Select Red or R,G & B FITS Image(s)", true},
        Case{askGreen, "Select Green FITS Image", false}, Case{askBlue, "Select Blue FITS Image", false}}) {
    SCOPED_TRACE(c.title);
    Window w;
    c.handler(w);
    ASSERT_EQ(w.ui.fileDialogs().size(), 1u);
    EXPECT_EQ(w.ui.fileDialogs()[0].title, c.title);
    EXPECT_EQ(w.ui.fileDialogs()[0].multipleSelection, c.multiple);
    for (Control field : {Control::Edit1, Control::Edit2, Control::Edit3})
      EXPECT_EQ(w.ui.text(field), promptText);
    EXPECT_TRUE(w.ui.messages().empty());
    EXPECT_EQ(w.state.images.fileTypes, (std::array<int32_t, 4>{}));
  }
}

// --- rejected files, field by field ---

struct RejectCase {
  const char* name;
  // Chooses the file the way the field's user action does.
  std::function<void(Window&, const std::string&)> choose;
  Control field;
  int slot;
  bool fieldKept;
  std::vector<std::string> messages;
};

void chooseThroughDialog(Window& w, FieldCommand askAndChoose, const std::string& path) {
  w.choose({path});
  askAndChoose(w);
}

const RejectCase unknownBitpixCases[] = {
    {"redField",
     [](Window& w, const std::string& p) { chooseThroughDialog(w, askRed, p); },
     Control::Edit1,
     redIndex,
     false,
     {unsupportedFormatText}},
    {"greenField",
     [](Window& w, const std::string& p) { chooseThroughDialog(w, askGreen, p); },
     Control::Edit2,
     greenIndex,
     true,
     {unsupportedFormatText}},
    {"blueField",
     [](Window& w, const std::string& p) { chooseThroughDialog(w, askBlue, p); },
     Control::Edit3,
     blueIndex,
     true,
     {unsupportedFormatText}},
    {"greenAmongSeveral",
     [](Window& w, const std::string& p) {
       w.choose({w.write("r.fit", colourImage("Red")), p});
       askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
     },
     Control::Edit2,
     greenIndex,
     false,
     {unsupportedFormatText}},
};

class UnknownBitpix : public ::testing::TestWithParam<RejectCase> {};

TEST_P(UnknownBitpix, ShowsTheUnsupportedFormatMessage) {
  const RejectCase& c = GetParam();
  Window w;
  // BITPIX 24 is no FITS format: cfitsio would not write it, so raw cards.
  const std::string path = w.scratch.file("odd.fit").string();
  testing::writeFile(path, testing::headerRecords({testing::card("SIMPLE", "T"), testing::card("BITPIX", "24"),
                                                   testing::card("NAXIS", "2"), testing::card("NAXIS1", "8"),
                                                   testing::card("NAXIS2", "6"),
                                                   testing::card("FILTER", "'Green'"), testing::card("END")}) +
                               std::string(2880, '\0'));
  c.choose(w, path);
  EXPECT_EQ(w.ui.messages(), c.messages);
  EXPECT_EQ(w.ui.text(c.field), c.fieldKept ? path : "");
  EXPECT_EQ(w.state.images.imageInfo[c.slot].fileName, c.fieldKept ? path : "");
  EXPECT_EQ(w.state.images.fileTypes[c.slot], formatUnsupported);
  EXPECT_FALSE(w.ui.busyCursor());
}

INSTANTIATE_TEST_SUITE_P(Fields, UnknownBitpix, ::testing::ValuesIn(unknownBitpixCases),
                         [](const auto& info) { return std::string(info.param.name); });

const RejectCase truncatedHeaderCases[] = {
    {"redField",
     [](Window& w, const std::string& p) { chooseThroughDialog(w, askRed, p); },
     Control::Edit1,
     redIndex,
     false,
     {"function loadFitsheader failed the RED image."}},
    // The green field still tests the format of the header it could not read.
    {"greenField",
     [](Window& w, const std::string& p) { chooseThroughDialog(w, askGreen, p); },
     Control::Edit2,
     greenIndex,
     true,
     {"function loadFitsheader failed.", unsupportedFormatText}},
    {"blueField",
     [](Window& w, const std::string& p) { chooseThroughDialog(w, askBlue, p); },
     Control::Edit3,
     blueIndex,
     true,
     {"function loadFitsheader failed."}},
    {"loadGreenImage",
     [](Window& w, const std::string& p) { EXPECT_TRUE(loadGreenImage(w.state.images, w.ui, p)); },
     Control::Edit2,
     greenIndex,
     false,
     {"function loadFitsheader failed for GREEN image."}},
    {"loadBlueImage",
     [](Window& w, const std::string& p) { EXPECT_TRUE(loadBlueImage(w.state.images, w.ui, p)); },
     Control::Edit3,
     blueIndex,
     false,
     {"function loadFitsheader failed for BLUE image."}},
};

class TruncatedHeader : public ::testing::TestWithParam<RejectCase> {};

TEST_P(TruncatedHeader, ShowsTheFieldsHeaderMessage) {
  const RejectCase& c = GetParam();
  Window w;
  const std::string path = w.scratch.file("short.fit").string();
  testing::writeFile(path,
                     testing::card("SIMPLE", "T") + testing::card("BITPIX", "16"));  // no END, one card short
  c.choose(w, path);
  EXPECT_EQ(w.ui.messages(), c.messages);
  EXPECT_EQ(w.ui.text(c.field), c.fieldKept ? path : "");
  EXPECT_EQ(w.state.images.imageInfo[c.slot].fileName, c.fieldKept ? path : "");
  EXPECT_FALSE(w.ui.busyCursor());
}

INSTANTIATE_TEST_SUITE_P(Fields, TruncatedHeader, ::testing::ValuesIn(truncatedHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the red-file mode ---

struct RedFileCase {
  const char* name;
  int32_t method;
  const char* wcsField;
  bool readsPlateSolution;
};

class RedFileMode : public ::testing::TestWithParam<RedFileCase> {};

TEST_P(RedFileMode, RedImageCarriesThePlateSolutionOnlyInTheClassicMethod) {
  const RedFileCase& c = GetParam();
  Window w;
  w.state.settings.calibrationMethod = c.method;
  w.ui.setText(Control::Edit5, c.wcsField);
  const std::string red = w.write("r.fit", testing::plateSolvedImage());
  w.choose({red});

  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);

  EXPECT_EQ(w.ui.text(Control::Edit1), red);
  EXPECT_TRUE(w.ui.messages().empty()) << ::testing::PrintToString(w.ui.messages());
  // Choosing the red image never enables "Calibrate Image" by itself.
  EXPECT_FALSE(w.ui.enabled(Control::Button3));
  if (c.readsPlateSolution) {
    EXPECT_EQ(w.state.plate.vizierPosition, testing::plateSolvedQuery);
    EXPECT_EQ(w.ui.text(Control::raLabel), "05:34:30");
    EXPECT_EQ(w.ui.text(Control::decLabel), "-05:22:30");
    EXPECT_EQ(w.ui.text(Control::searLabel), "23.0 ArcMin");
    EXPECT_EQ(w.state.plate.deadZoneWidth, 3);
    EXPECT_TRUE(w.state.plate.haveCDELT);
    EXPECT_EQ(w.state.images.imageInfo[wcsIndex].naxis1, 40);
  } else {
    EXPECT_EQ(w.state.plate.vizierPosition, "");
    EXPECT_EQ(w.ui.text(Control::raLabel), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RedFileMode,
                         ::testing::Values(RedFileCase{"classicWithRedFile", 1, "Using Red File", true},
                                           RedFileCase{"sextractorMethod", 2, "Using Red File", false},
                                           RedFileCase{"textNotExact", 1, "Using Red File ", false},
                                           RedFileCase{"noMethodChosen", 0, "Using Red File", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RedFileMode, RedImageWithoutPlateSolutionIsRejected) {
  Window w;
  w.state.settings.calibrationMethod = 1;
  w.ui.setText(Control::Edit5, "Using Red File");
  w.choose({w.write("r.fit", colourImage("Red"))});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.messages(), std::vector<std::string>{"function loadWCS_KeyWords failed for RED image."});
  EXPECT_EQ(w.ui.text(Control::Edit1), "");
  EXPECT_EQ(w.state.images.imageInfo[redIndex].fileName, "");
}

TEST(RedFileMode, RedImageWithoutSizeShowsTheCentreFailure) {
  Window w;
  w.state.settings.calibrationMethod = 1;
  w.ui.setText(Control::Edit5, "Using Red File");
  const std::string path = w.scratch.file("r.fit").string();
  // NAXIS1 = 0: cfitsio would not write this header, so it is raw cards.
  testing::writeFile(
      path, testing::headerRecords(
                {testing::card("SIMPLE", "T"), testing::card("BITPIX", "16"), testing::card("NAXIS", "2"),
                 testing::card("NAXIS1", "0"), testing::card("NAXIS2", "30"), testing::card("BZERO", "32768"),
                 testing::card("CRVAL1", "10"), testing::card("CRVAL2", "20"), testing::card("CRPIX1", "1"),
                 testing::card("CRPIX2", "1"), testing::card("CD1_1", "0.001"), testing::card("CD1_2", "0"),
                 testing::card("CD2_1", "0"), testing::card("CD2_2", "0.001"), testing::card("END")}));
  w.choose({path});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.messages(), (std::vector<std::string>{"Could not find the center of the image",
                                                       "function getCenterOfImage failed."}));
  EXPECT_EQ(w.ui.text(Control::Edit1), "");
}

}  // namespace
}  // namespace vellumar
