// Choosing the plate-solved image: the position, radius and dead zone it
// gives, "Calibrate Image" enabled only on acceptance, the rejections and
// their messages, the PixInsight flip question and the check boxes.
#include <gtest/gtest.h>

#include "selection/image_selection.h"
#include "selection/selection_fixture.h"

namespace vellumar {
namespace {

using testing::FitsImage;
using testing::pixInsightImage;
using testing::plateSolvedImage;
using testing::promptText;
using testing::unsupportedFormatText;
using testing::notPlateSolvedText;
using testing::Window;

// Drives the choice of a plate-solved image through a Window whose file choice and answers are
// queued beforehand, then inspects the controls, messages, questions and stored state it leaves.
// Queuing has to come before askAndChooseWcsFile, because the dialog and the questions are
// answered during that call. The controls are first given stale or opposite values where a test
// has to tell a changed control from an untouched one. Accepted images, rejected images, a
// cancelled dialog and PixInsight data go through this same entry point, and the last tests check
// two small helpers on their own. Texts are compared whole, so a changed blank or line break
// fails.
const std::string pixInsightQuestion =
    "This appears to be PixInsight data.\nFor for information click... \nHelp | Using PixInsight Data. \n\n"
    "Do you want to flip the data vertically?";

// The window as a previous calibration left it: results that a new plate
// solution makes stale.
void afterEarlierRun(Window& w) {
  // All three buttons start enabled, so a later "disabled" proves that the call switched them off
  // and not that they began that way.
  w.ui.setEnabled(Control::Button3, true);
  w.ui.setEnabled(Control::Button7, true);
  w.ui.setEnabled(Control::nomadBtn, true);
  // Values no test image produces: an empty label afterwards means it was cleared, and a dead zone
  // of "3" means the 99 was replaced.
  w.ui.setText(Control::raLabel, "old ra");
  w.ui.setText(Control::searLabel, "old radius");
  w.ui.setText(Control::deadZone, "99");
}

// The accepted case, started from stale results, so that each old value has to be replaced or
// cleared by the one call.
TEST(WcsField, PlateSolvedImageGivesPositionRadiusAndEnablesCalibrate) {
  Window w;
  afterEarlierRun(w);
  const std::string path = w.write("solved.fit", plateSolvedImage());
  w.choose({path});

  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);

  // An assertion that ends the test, because the next lines index the first dialog and would read
  // past an empty list.
  ASSERT_EQ(w.ui.fileDialogs().size(), 1u);
  EXPECT_EQ(w.ui.fileDialogs()[0].title, "Select FITS file with WCS data");
  EXPECT_EQ(w.ui.fileDialogs()[0].filter, fitsImageFilter);
  EXPECT_FALSE(w.ui.fileDialogs()[0].multipleSelection);
  EXPECT_TRUE(w.ui.messages().empty()) << ::testing::PrintToString(w.ui.messages());
  // This image raises no flip question, unlike the PixInsight images further down.
  EXPECT_TRUE(w.ui.questions().empty());
  EXPECT_EQ(w.ui.text(Control::Edit5), path);
  EXPECT_EQ(w.state.images.imageInfo[wcsIndex].fileName, path);
  EXPECT_EQ(w.state.images.wcsFileType, formatUnsigned16);
  // The position is kept in two forms: the query text in the plate state here, and the readable
  // coordinates in the labels below.
  EXPECT_EQ(w.state.plate.vizierPosition, testing::plateSolvedQuery);
  EXPECT_EQ(w.ui.text(Control::raLabel), "05:34:30");
  EXPECT_EQ(w.ui.text(Control::decLabel), "-05:22:30");
  // The clipboard holds both labels joined by one blank, so a change to the label format changes
  // the copied text too.
  EXPECT_EQ(w.ui.clipboard(), "05:34:30 -05:22:30");
  EXPECT_EQ(w.ui.text(Control::searLabel), "23.0 ArcMin");
  // The text field and the number in the plate state are two copies of one value and must agree.
  EXPECT_EQ(w.ui.text(Control::deadZone), "3");
  EXPECT_EQ(w.state.plate.deadZoneWidth, 3);
  // The 40 x 30 size is looked up in the red entry, although the file name above went into the
  // wcsIndex entry.
  EXPECT_EQ(w.state.images.imageInfo[redIndex].naxis1, 40);
  EXPECT_EQ(w.state.images.imageInfo[redIndex].naxis2, 30);
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  // These two buttons belong to the earlier results, so they go off even though the new image is
  // accepted and Button3 stays on.
  EXPECT_FALSE(w.ui.enabled(Control::Button7));
  EXPECT_FALSE(w.ui.enabled(Control::nomadBtn));
  EXPECT_FALSE(w.ui.busyCursor());
  // Compared as a vector, so the order of the four fields counts as well as which ones they are.
  EXPECT_EQ(w.ui.caretMovedToEnd(),
            (std::vector<Control>{Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5}));
}

// One refused image with the exact messages it must cause. The name becomes part of the test's
// name, so it has to be unique and free of blanks and punctuation.
struct RejectCase {
  const char* name;
  std::string label28;  // "WCS File", or "Sum File" with a SExtractor method
  FitsImage image;
  // In order of appearance; an extra message fails the case just as a missing one does.
  std::vector<std::string> messages;
};

class WcsFieldRejects : public ::testing::TestWithParam<RejectCase> {};

// The same end state is demanded for each reason of refusal; what differs between the cases is the
// list of messages.
TEST_P(WcsFieldRejects, EmptiesTheFieldAndDisablesCalibrate) {
  const RejectCase& c = GetParam();
  Window w;
  afterEarlierRun(w);
  // Has to be set before the call, because the refusal message takes the words "WCS File" or "Sum
  // File" from this label.
  w.ui.setText(Control::Label28, c.label28);
  w.choose({w.write("image.fit", c.image)});

  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);

  EXPECT_EQ(w.ui.messages(), c.messages);
  // The field and the stored file name are emptied together; if one kept the path, the window and
  // the state would disagree about which image is chosen.
  EXPECT_EQ(w.ui.text(Control::Edit5), "");
  EXPECT_EQ(w.state.images.imageInfo[wcsIndex].fileName, "");
  EXPECT_FALSE(w.ui.enabled(Control::Button3));
  // The stale position is gone whatever the outcome.
  EXPECT_EQ(w.ui.text(Control::raLabel), "");
  EXPECT_EQ(w.ui.text(Control::searLabel), "");
  EXPECT_EQ(w.ui.text(Control::deadZone), "");
  EXPECT_FALSE(w.ui.busyCursor());
}

// Where two messages are listed, the first explains what the solution lacks and the second refuses
// the image. The "Sum File" case removes CRVAL1 alone and still expects the text that names both
// keywords, so one missing coordinate is enough.
INSTANTIATE_TEST_SUITE_P(
    Images, WcsFieldRejects,
    ::testing::Values(
        RejectCase{"noCrvalNamesTheWcsFile",
                   "WCS File",
                   testing::without(plateSolvedImage(), {"CRVAL1", "CRVAL2"}),
                   {"The plate solution has no reference position on the sky (CRVAL1, CRVAL2).",
                    "Function loadWCS_KeyWords failed for the WCS File.\nDid you plate solve the image?"}},
        RejectCase{"noCrvalNamesTheSumFile",
                   "Sum File",
                   testing::without(plateSolvedImage(), {"CRVAL1"}),
                   {"The plate solution has no reference position on the sky (CRVAL1, CRVAL2).",
                    "Function loadWCS_KeyWords failed for the Sum File.\nDid you plate solve the image?"}},
        // No plate-solution keyword at all: nothing to explain.
        RejectCase{"noPlateSolution",
                   "WCS File",
                   testing::without(plateSolvedImage(), {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2",
                                                         "CDELT1", "CDELT2", "CROTA1", "CROTA2"}),
                   {notPlateSolvedText}},
        RejectCase{"linearAxesAreNoSkyPosition",
                   "WCS File",
                   [] {
                     // The original axis types are taken out before the new ones are appended,
                     // otherwise the header would hold CTYPE1 and CTYPE2 twice and the result
                     // would depend on which one is read.
                     FitsImage image = testing::without(plateSolvedImage(), {"CTYPE1", "CTYPE2"});
                     image.keywords.push_back({"CTYPE1", std::string("LINEAR"), ""});
                     image.keywords.push_back({"CTYPE2", std::string("LINEAR"), ""});
                     return image;
                   }(),
                   {"The plate solution has no celestial axes (CTYPE1 'LINEAR', CTYPE2 'LINEAR'): it does not "
                    "say where on the sky the image lies.",
                    notPlateSolvedText}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WcsField, UnreadableHeaderEmptiesTheField) {
  Window w;
  const std::string path = w.scratch.file("short.fit").string();
  // A FITS header fills blocks of 2880 bytes, so 100 blanks cannot hold one and reading fails
  // before any plate solution is looked at.
  testing::writeFile(path, std::string(100, ' '));
  w.choose({path});
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  // One message and no explanation of the solution, since no keywords were read.
  EXPECT_EQ(w.ui.messages(), std::vector<std::string>{"function loadFitsheader failed the WCS image."});
  EXPECT_EQ(w.ui.text(Control::Edit5), "");
  EXPECT_FALSE(w.ui.enabled(Control::Button3));
}

// No file is queued, which stands for a cancelled dialog. The two check boxes are reset all the
// same, while the prompt in the field and Button3 keep their state.
TEST(WcsField, CancelledDialogStillClearsBothCheckBoxes) {
  Window w;
  w.ui.setChecked(Control::flipForPixInsight, true);
  w.ui.setChecked(Control::forcePixInsight, true);
  w.ui.setEnabled(Control::Button3, true);
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  EXPECT_FALSE(w.ui.checked(Control::flipForPixInsight));
  EXPECT_FALSE(w.ui.checked(Control::forcePixInsight));
  EXPECT_EQ(w.ui.text(Control::Edit5), promptText);
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  EXPECT_TRUE(w.ui.messages().empty());
  EXPECT_TRUE(w.ui.questions().empty());
}

// An image, the answer prepared for the flip question, and whether that question is expected at
// all. An answer is prepared even when none should be asked for.
struct FlipCase {
  const char* name;
  FitsImage image;
  bool answer;
  bool asked;
  bool calibrateEnabled;
  // The plate solution is refused: the question whether to solve the plate
  // here comes first (answered no).
  bool solveAsked = false;
};

class PixInsightFlip : public ::testing::TestWithParam<FlipCase> {};

TEST_P(PixInsightFlip, AsksWhetherToFlipAndKeepsTheForcedTreatment) {
  const FlipCase& c = GetParam();
  Window w;
  // Answers are used up in the order they were queued. Without this one, the answer meant for the
  // flip question would go to the question about solving the plate.
  if (c.solveAsked) w.ui.queueAnswer(false);
  w.ui.queueAnswer(c.answer);
  const std::string path = w.write("pi.fit", c.image);
  w.choose({path});

  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);

  std::vector<std::string> questions;
  // Built here and not in the table, because the text contains the path of the file just written.
  if (c.solveAsked)
    questions.push_back("The WCS File \"" + path +
                        "\" has no usable plate solution (its plate solution keywords cannot be used).\nSolve "
                        "its plate here with astrometry.net?");
  if (c.asked) questions.push_back(pixInsightQuestion);
  EXPECT_EQ(w.ui.questions(), questions);
  // In the case without CD1_1 the prepared answer is "yes" but nobody asks, so the box must stay
  // clear.
  EXPECT_EQ(w.ui.checked(Control::flipForPixInsight), c.asked && c.answer);
  // Follows the question and not the answer: after "no" the data still count as PixInsight data,
  // merely unflipped.
  EXPECT_EQ(w.ui.checked(Control::forcePixInsight), c.asked);
  EXPECT_EQ(w.ui.enabled(Control::Button3), c.calibrateEnabled);
  EXPECT_FALSE(w.ui.busyCursor());
}

// Taking away CRVAL1 spoils the solution but leaves the CD matrix, so both questions appear.
// Taking away CD1_1 spoils the solution and the recognition as PixInsight data, so the solving
// question appears alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, PixInsightFlip,
    ::testing::Values(FlipCase{"yesFlips", pixInsightImage(), true, true, true},
                      FlipCase{"noLeavesUnflipped", pixInsightImage(), false, true, true},
                      // The question comes from the header just read, even
                      // when its plate solution is rejected.
                      FlipCase{"askedAlsoWhenThePlateSolutionIsRejected",
                               testing::without(pixInsightImage(), {"CRVAL1"}), true, true, false, true},
                      FlipCase{"noCdMatrixIsNotPixInsightData",
                               testing::without(pixInsightImage(), {"CD1_1"}), true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the event log, which holds messages and questions in one sequence; the separate lists
// cannot show which kind came first.
TEST(WcsField, RejectionMessageComesBeforeTheFlipQuestion) {
  Window w;
  w.ui.queueAnswer(false);
  w.choose({w.write("pi.fit", testing::without(pixInsightImage(), {"CRVAL1"}))});
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  // Why the solution cannot be used, the refusal, the question whether to
  // solve the plate here, then the flip question.
  ASSERT_EQ(w.ui.events().size(), 4u);
  EXPECT_EQ(w.ui.events()[0].kind, HeadlessUi::Event::Kind::message);
  EXPECT_EQ(w.ui.events()[1].kind, HeadlessUi::Event::Kind::message);
  EXPECT_EQ(w.ui.events()[2].kind, HeadlessUi::Event::Kind::question);
  // Searching backwards from position 0 can match at the very start alone, so this tests how the
  // question begins and leaves out the path.
  EXPECT_EQ(w.ui.events()[2].text.rfind("The WCS File", 0), 0u);
  EXPECT_EQ(w.ui.events()[3].kind, HeadlessUi::Event::Kind::question);
}

// Any text counts as a choice, even "Using Red File", which is no path. A fresh Window for each
// text keeps a disabled button from carrying over to the next.
TEST(WcsField, EmptyTextDisablesCalibrate) {
  struct Case {
    const char* text;
    bool enabledAfter;
  };
  for (const Case& c : {Case{"", false}, Case{"Using Red File", true}, Case{"/data/m42.fit", true}}) {
    SCOPED_TRACE(c.text);
    Window w;
    w.ui.setEnabled(Control::Button3, true);
    w.ui.setText(Control::Edit5, c.text);
    disableCalibrateIfNoWcs(w.ui);
    EXPECT_EQ(w.ui.enabled(Control::Button3), c.enabledAfter);
  }
}

TEST(WcsField, UnsupportedFormatMessageText) {
  Window w;
  showUnsupportedFormatMessage(w.ui);
  EXPECT_EQ(w.ui.messages(), std::vector<std::string>{"Vellumar can only use FITS\n8-bit unsigned\n"
                                                      "16-bit signed or unsigned\n32-bit or 64-bit integer or\n"
                                                      "32-bit or 64-bit float files"});
}

}  // namespace
}  // namespace vellumar
