// A path typed into a file field and taken when the field is left: the same
// choice, checks and messages as the field's dialog returning that path, and
// the few texts that are no path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <stdexcept>

#include "selection/image_selection.h"
#include "selection/selection_fixture.h"

namespace vellumar {
namespace {

using testing::askBlue;
using testing::askGreen;
using testing::askRed;
using testing::askWcs;
using testing::colourImage;
using testing::FieldCommand;
using testing::FitsImage;
using testing::plateSolvedImage;
using testing::promptText;
using testing::Window;

// Everything a choice can leave behind, for comparing two windows.
struct Outcome {
  std::vector<std::string> texts;
  std::vector<bool> enabled, checked;
  std::vector<std::string> fileNames;
  std::vector<std::pair<int, int>> planes;  // plane, planes of each slot
  std::array<int32_t, 4> fileTypes{};
  int32_t fileType = 0, wcsFileType = 0;
  std::vector<std::string> events;
  std::vector<Control> caretMoves;
  bool busy = false;
  bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const Window& w) {
  Outcome o;
  for (int i = 0; i < controlCount; ++i) {
    const Control c = static_cast<Control>(i);
    o.texts.push_back(std::string(controlName(c)) + "=" + w.ui.text(c));
    o.enabled.push_back(w.ui.enabled(c));
    o.checked.push_back(w.ui.checked(c));
  }
  for (const auto& info : w.state.images.imageInfo) o.fileNames.push_back(info.fileName);
  for (const auto& layout : w.state.images.imageLayouts) o.planes.emplace_back(layout.plane, layout.planes);
  o.fileTypes = w.state.images.fileTypes;
  o.fileType = w.state.images.fileType;
  o.wcsFileType = w.state.images.wcsFileType;
  for (const auto& e : w.ui.events()) o.events.push_back(e.text);
  o.caretMoves = w.ui.caretMovedToEnd();
  o.busy = w.ui.busyCursor();
  return o;
}

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << ::testing::PrintToString(o.events) << " " << ::testing::PrintToString(o.fileNames);
}

// Writes the file of a case into the window's folder and gives its path.
using FileMaker = std::function<std::string(Window&)>;

FileMaker fits(const FitsImage& image) {
  return [image](Window& w) { return w.write("image.fit", image); };
}

// BITPIX 24 is no FITS format: cfitsio would not write it, so raw cards.
std::string writeOddBitpix(Window& w, const std::string& name) {
  const std::string path = w.scratch.file(name).string();
  testing::writeFile(path,
                     testing::headerRecords({testing::card("SIMPLE", "T"), testing::card("BITPIX", "24"),
                                             testing::card("NAXIS", "2"), testing::card("NAXIS1", "8"),
                                             testing::card("NAXIS2", "6"), testing::card("END")}) +
                         std::string(2880, '\0'));
  return path;
}

const FileMaker oddBitpix = [](Window& w) { return writeOddBitpix(w, "odd.fit"); };
// A plate-solved colour image (NAXIS3 = 3).
FitsImage colourCube() {
  FitsImage cube = plateSolvedImage();
  cube.planes = 3;
  cube.stored.assign(40 * 30 * 3, 0.0);
  return cube;
}

struct SameAsDialogCase {
  const char* name;
  Control field;
  FieldCommand askAndChoose;
  FileMaker file;
  bool quiet;  // no message or question
  bool redFileMode = false;
};

void PrintTo(const SameAsDialogCase& c, std::ostream* out) { *out << c.name; }

class TypedPath : public ::testing::TestWithParam<SameAsDialogCase> {};

// Both windows start alike: a ticked PixInsight check, Calibrate enabled by
// an earlier plate solution, the red-file word where the case asks for it.
void prepare(Window& w, const SameAsDialogCase& c) {
  w.ui.setChecked(Control::forcePixInsight, true);
  w.ui.setEnabled(Control::Button3, true);
  if (c.redFileMode) w.ui.setText(Control::Edit5, "Using Red File");
  w.ui.queueAnswer(true);  // a flip question is answered yes in both
}

TEST_P(TypedPath, ChoosesAsTheDialogDoes) {
  const SameAsDialogCase& c = GetParam();
  Window dialog, typed;
  const std::string path = c.file(dialog);
  prepare(dialog, c);
  prepare(typed, c);

  dialog.choose({path});
  c.askAndChoose(dialog);
  typed.ui.setText(c.field, path);
  takeTypedPath(typed.state.images, typed.state.plate, typed.state.solving, typed.state.settings, typed.ui,
                c.field, "");

  EXPECT_EQ(outcomeOf(typed), outcomeOf(dialog));
  EXPECT_TRUE(typed.ui.fileDialogs().empty());
  // The case shows what it is meant to.
  EXPECT_EQ(typed.ui.events().empty(), c.quiet) << ::testing::PrintToString(typed.ui.messages());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TypedPath,
    ::testing::Values(
        SameAsDialogCase{"acceptedRed", Control::Edit1, askRed, fits(colourImage("Green")), true},
        SameAsDialogCase{"acceptedRedCarryingThePlateSolution", Control::Edit1, askRed,
                         fits(plateSolvedImage()), true, true},
        SameAsDialogCase{"acceptedColourImageFillsEveryField", Control::Edit1, askRed, fits(colourCube()),
                         true},
        SameAsDialogCase{"acceptedGreen", Control::Edit2, askGreen, fits(colourImage("Green")), true},
        SameAsDialogCase{"acceptedBlue", Control::Edit3, askBlue, fits(colourImage("Blue")), true},
        SameAsDialogCase{"acceptedPlateSolution", Control::Edit5, askWcs, fits(plateSolvedImage()), true},
        SameAsDialogCase{"acceptedPixInsightPlateSolutionAsksToFlip", Control::Edit5, askWcs,
                         fits(testing::pixInsightImage()), false},
        SameAsDialogCase{"unknownFormatRedIsEmptied", Control::Edit1, askRed, oddBitpix, false},
        SameAsDialogCase{"unknownFormatGreenStays", Control::Edit2, askGreen, oddBitpix, false},
        SameAsDialogCase{"unknownFormatBlueStays", Control::Edit3, askBlue, oddBitpix, false},
        SameAsDialogCase{"noPlateSolutionIsEmptiedAndDisablesCalibrate", Control::Edit5, askWcs,
                         fits(testing::without(plateSolvedImage(), {"CRVAL1"})), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedPathFields, TheChosenPathAndTheRedFileWordAreTakenNoFurther) {
  Window w;
  w.state.settings.calibrationMethod = 1;  // Classic
  // A rejected green image stays in its field: leaving it again repeats
  // neither the reading nor the message.
  w.ui.setText(Control::Edit2, writeOddBitpix(w, "odd.fit"));
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit2, "");
  ASSERT_EQ(w.ui.messages().size(), 1u);
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit2, "");
  EXPECT_EQ(w.ui.messages().size(), 1u);

  // A colour field showing its plane of a colour image chosen in the red
  // field is left alone.
  const std::string cube = w.write("rgb.fit", colourCube());
  w.ui.setText(Control::Edit1, cube);
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit1, "");
  ASSERT_EQ(w.ui.text(Control::Edit3), cube + " [plane 3 of 3]");
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit3, "");
  EXPECT_EQ(w.state.images.imageInfo[blueIndex].fileName, cube);
  EXPECT_EQ(w.state.images.imageLayouts[blueIndex].plane, 3);
  EXPECT_EQ(w.ui.messages().size(), 1u);

  // "Using Red File" over an accepted plate solution is the red-file mode,
  // not a file: the plate-solved image stays chosen, Calibrate enabled.
  const std::string wcs = w.write("wcs.fit", plateSolvedImage());
  w.ui.setText(Control::Edit5, wcs);
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit5, "");
  ASSERT_TRUE(w.ui.enabled(Control::Button3));
  w.ui.setText(Control::Edit5, "Using Red File");
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit5, "");
  EXPECT_EQ(w.state.images.imageInfo[wcsIndex].fileName, wcs);
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.ui.messages().size(), 1u);
  EXPECT_TRUE(usingRedFile(w.state.settings, w.ui));
}

TEST(TypedPathFields, AnEmptiedFieldOrItsPromptLeavesNothingChosen) {
  struct Case {
    Control field;
    int slot;
    FitsImage image;
  };
  for (const Case& c : {Case{Control::Edit1, redIndex, colourImage("Red")},
                        Case{Control::Edit2, greenIndex, colourImage("Green")},
                        Case{Control::Edit3, blueIndex, colourImage("Blue")},
                        Case{Control::Edit5, wcsIndex, plateSolvedImage()}}) {
    for (const std::string& text : {std::string(), promptText}) {
      SCOPED_TRACE(std::string(controlName(c.field)) + " \"" + text + "\"");
      Window w;
      w.ui.setText(c.field, w.write("image.fit", c.image));
      takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, c.field, "");
      ASSERT_FALSE(w.state.images.imageInfo[c.slot].fileName.empty());
      w.ui.setText(c.field, text);
      takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, c.field, "");
      EXPECT_EQ(w.state.images.imageInfo[c.slot].fileName, "");
      EXPECT_EQ(w.ui.text(c.field), text);
      EXPECT_EQ(w.ui.enabled(Control::Button3), false);
      EXPECT_TRUE(w.ui.messages().empty()) << ::testing::PrintToString(w.ui.messages());
    }
  }
}

// A typing mistake: no file at the path, a folder or a named pipe there.
// One message says so in the user's words, naming the field; the field keeps
// what was typed, to be mended; the file chosen before is chosen no more,
// and the plate-solved image's field disables "Calibrate Image".
TEST(TypedPathFields, NoFileAtTheTypedPathIsOneMessageAndTheFieldKeepsIt) {
  struct Field {
    Control field;
    int slot;
    const char* label;
    FitsImage image;
  };
  struct Typed {
    const char* name;
    std::string (*make)(Window&);  // the path typed
    std::string said;              // what the message says of it
  };
  const std::vector<Typed> typings = {
      {"missing", [](Window& w) { return w.scratch.file("gone.fit").string(); }, "There is no file \"@\"."},
      {"missingFolderOnTheWay", [](Window& w) { return w.scratch.file("nowhere/r.fit").string(); },
       "There is no file \"@\"."},
      {"folder", [](Window& w) { return w.scratch.path().string(); }, "\"@\" is a folder, not a file."},
      {"namedPipe",
       [](Window& w) {
         const std::string path = w.scratch.file("pipe.fit").string();
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       "\"@\" is not a file."},
  };
  for (const Field& f : {Field{Control::Edit1, redIndex, "Red", colourImage("Red")},
                         Field{Control::Edit2, greenIndex, "Green", colourImage("Green")},
                         Field{Control::Edit3, blueIndex, "Blue", colourImage("Blue")},
                         Field{Control::Edit5, wcsIndex, "WCS File", plateSolvedImage()}}) {
    for (const Typed& t : typings) {
      SCOPED_TRACE(std::string(controlName(f.field)) + " " + t.name);
      Window w;
      w.ui.setText(f.field, w.write("chosen.fit", f.image));
      takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, f.field, "");
      ASSERT_FALSE(w.state.images.imageInfo[f.slot].fileName.empty());
      const std::string typed = t.make(w);
      w.ui.setText(f.field, typed);
      takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, f.field, "");
      std::string said = t.said;
      said.replace(said.find('@'), 1, typed);
      EXPECT_EQ(w.ui.messages(),
                std::vector<std::string>{said + " Type the path of a FITS image into the " + f.label +
                                         " field, or double-click the field to choose one."});
      EXPECT_EQ(w.ui.text(f.field), typed);
      EXPECT_EQ(w.state.images.imageInfo[f.slot].fileName, "");
      EXPECT_EQ(w.state.images.imageLayouts[f.slot].planes, ImageLayout{}.planes);
      EXPECT_FALSE(w.ui.enabled(Control::Button3));
      EXPECT_FALSE(w.ui.busyCursor());
    }
  }
  // A relative mistake is named in full; the SExtractor methods' plate-solved
  // image is the "Sum File".
  Window w;
  w.ui.setText(Control::Label28, "Sum File");
  w.ui.setText(Control::Edit5, "sub/../wsc.fit");
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit5,
                w.scratch.path().string());
  EXPECT_EQ(w.ui.messages(),
            std::vector<std::string>{"There is no file \"" + w.scratch.file("wsc.fit").string() +
                                     "\". Type the path of a FITS image into the Sum File field, "
                                     "or double-click the field to choose one."});
  EXPECT_EQ(w.ui.text(Control::Edit5), "sub/../wsc.fit");
}

TEST(TypedPathFields, ARelativePathIsTakenFromTheGivenFolderAndShownInFull) {
  Window w;
  const std::string red = w.write("r.fit", colourImage("Red"));
  w.ui.setText(Control::Edit1, "./sub/../r.fit");
  takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui, Control::Edit1,
                w.scratch.path().string());
  EXPECT_EQ(w.ui.text(Control::Edit1), red);
  EXPECT_EQ(w.state.images.imageInfo[redIndex].fileName, red);
  EXPECT_TRUE(w.ui.messages().empty()) << ::testing::PrintToString(w.ui.messages());
  EXPECT_THROW(takeTypedPath(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui,
                             Control::deadZone, ""),
               std::invalid_argument);
}

}  // namespace
}  // namespace vellumar
