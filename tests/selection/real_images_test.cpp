// Choosing images beyond three mono files and a plate-solved image: a colour
// image (NAXIS3 = 3) in each field, header-only plate solutions with and
// without a size, and the size check before a run.
#include <gtest/gtest.h>

#include "selection/image_selection.h"
#include "selection/selection_fixture.h"

namespace vellumar {
namespace {

using testing::askBlue;
using testing::askGreen;
using testing::FitsImage;
using testing::plateSolvedImage;
using testing::Window;

// A colour image of 40 x 30 pixels in `planes` planes, unsigned 16-bit,
// with the plate solution of plateSolvedImage unless `solved` is false.
FitsImage colourCube(int planes = 3, bool solved = true) {
  FitsImage cube = plateSolvedImage();
  cube.planes = planes;
  cube.stored.assign(static_cast<size_t>(40 * 30 * planes), 0.0);
  if (!solved)
    cube = testing::without(cube, {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CDELT1", "CDELT2",
                                   "CROTA1", "CROTA2"});
  return cube;
}

TEST(ColourImage, InTheRedFieldGivesAllThreeChannelsAndFillsAnEmptyWcsField) {
  Window w;
  const std::string path = w.write("rgb.fit", colourCube());
  w.choose({path});

  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);

  EXPECT_TRUE(w.ui.messages().empty()) << w.ui.messages().front();
  EXPECT_EQ(w.ui.text(Control::Edit1), path);
  EXPECT_EQ(w.ui.text(Control::Edit2), path + " [plane 2 of 3]");
  EXPECT_EQ(w.ui.text(Control::Edit3), path + " [plane 3 of 3]");
  for (int slot = redIndex; slot <= blueIndex; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(w.state.images.imageInfo[slot].fileName, path);
    EXPECT_EQ(w.state.images.fileTypes[slot], formatUnsigned16);
    EXPECT_EQ(w.state.images.imageLayouts[slot].plane, slot);
    EXPECT_EQ(w.state.images.imageLayouts[slot].planes, 3);
  }
  // The WCS field as if the file had been chosen there.
  EXPECT_EQ(w.ui.text(Control::Edit5), path);
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.state.plate.vizierPosition, testing::plateSolvedQuery);
  EXPECT_TRUE(checkImageSizes(w.state.settings, w.state.images, w.ui));
}

TEST(ColourImage, LeavesAChosenWcsFieldAndAnUnsolvedOneEmpty) {
  Window w;
  const std::string solved = w.write("solved.fit", plateSolvedImage());
  w.choose({solved});
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  w.choose({w.write("rgb.fit", colourCube())});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.text(Control::Edit5), solved);

  Window unsolved;
  unsolved.choose({unsolved.write("rgb.fit", colourCube(3, false))});
  askAndChooseRedImages(unsolved.state.images, unsolved.state.plate, unsolved.state.solving,
                        unsolved.state.settings, unsolved.ui);
  EXPECT_EQ(unsolved.ui.text(Control::Edit5), testing::promptText);
  EXPECT_FALSE(unsolved.ui.enabled(Control::Button3));
  EXPECT_TRUE(unsolved.ui.messages().empty());
}

TEST(ColourImage, InTheGreenOrBlueFieldGivesThatPlaneOnly) {
  for (auto [slot, field, handler] :
       {std::tuple{greenIndex, Control::Edit2, &askGreen}, std::tuple{blueIndex, Control::Edit3, &askBlue}}) {
    SCOPED_TRACE(slot);
    Window w;
    const std::string path = w.write("rgb.fit", colourCube());
    w.choose({path});
    handler(w);
    EXPECT_TRUE(w.ui.messages().empty());
    EXPECT_EQ(w.ui.text(field), path + " [plane " + std::to_string(slot) + " of 3]");
    EXPECT_EQ(w.state.images.imageLayouts[slot].plane, slot);
    EXPECT_EQ(w.ui.text(Control::Edit1), testing::promptText);
    EXPECT_EQ(w.ui.text(Control::Edit5), testing::promptText);
  }
}

TEST(ColourImage, OfTwoOrFourPlanesIsRefusedInEveryField) {
  for (int planes : {2, 4}) {
    SCOPED_TRACE(planes);
    const std::string message = " holds " + std::to_string(planes) + " image planes (NAXIS3 = " +
                                std::to_string(planes) + "); a colour image has 3: red, green and blue.";
    Window red;
    const std::string path = red.write("cube.fit", colourCube(planes));
    red.choose({path});
    askAndChooseRedImages(red.state.images, red.state.plate, red.state.solving, red.state.settings, red.ui);
    EXPECT_EQ(red.ui.messages(), std::vector<std::string>{"The file \"" + path + "\"" + message});
    EXPECT_EQ(red.ui.text(Control::Edit1), "");
    EXPECT_EQ(red.ui.text(Control::Edit5), testing::promptText);

    // The green field keeps the file, with no format to run with.
    Window green;
    green.choose({green.write("cube.fit", colourCube(planes))});
    askAndChooseGreenImage(green.state.images, green.ui);
    ASSERT_EQ(green.ui.messages().size(), 1u);
    EXPECT_NE(green.ui.messages()[0].find(message), std::string::npos);
    EXPECT_EQ(green.state.images.fileTypes[greenIndex], formatUnsupported);

    Window sum;
    sum.choose({sum.write("cube.fit", colourCube(planes))});
    askAndChooseWcsFile(sum.state.images, sum.state.plate, sum.state.solving, sum.ui);
    EXPECT_EQ(sum.ui.messages().size(), 1u);
    EXPECT_EQ(sum.ui.text(Control::Edit5), "");
  }
}

TEST(ColourImage, AHeaderWithoutPixelsIsNoColourImage) {
  Window w;
  const std::string path = w.scratch.file("solution.wcs").string();
  testing::writeFile(path, testing::headerRecords({testing::card("SIMPLE", "T"), testing::card("BITPIX", "8"),
                                                   testing::card("NAXIS", "0"), testing::card("END")}));
  w.choose({path});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.messages(),
            std::vector<std::string>{"The file \"" + path +
                                     "\" holds no image, only a header (NAXIS = 0). A plate solution without "
                                     "pixels belongs in the WCS File field."});
  EXPECT_EQ(w.ui.text(Control::Edit1), "");
}

// --- header-only plate solutions ---

// The plate solution of plateSolvedImage as a header-only file (NAXIS 0),
// with IMAGEW and IMAGEH when `sized`.
std::string headerOnlySolution(Window& w, bool sized) {
  std::vector<std::string> cards = {testing::card("SIMPLE", "T"), testing::card("BITPIX", "8"),
                                    testing::card("NAXIS", "0")};
  if (sized) {
    cards.push_back(testing::card("IMAGEW", "40"));
    cards.push_back(testing::card("IMAGEH", "30"));
  }
  for (const auto& k : plateSolvedImage().keywords) {
    if (k.name == "BZERO" || k.name == "FILTER") continue;
    if (auto text = std::get_if<std::string>(&k.value)) {
      cards.push_back(testing::card(k.name, "'" + *text + "'"));
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "%.10g", std::get<double>(k.value));
      cards.push_back(testing::card(k.name, number));
    }
  }
  cards.push_back(testing::card("END"));
  const std::string path = w.scratch.file(sized ? "sized.wcs" : "unsized.wcs").string();
  testing::writeFile(path, testing::headerRecords(cards));
  return path;
}

TEST(HeaderOnlySolution, WithItsSizeGivesThePositionAtOnce) {
  Window w;
  w.choose({headerOnlySolution(w, true)});
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  EXPECT_TRUE(w.ui.messages().empty()) << w.ui.messages().front();
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.state.plate.vizierPosition, testing::plateSolvedQuery);
  EXPECT_EQ(w.state.images.imageInfo[redIndex].naxis1, 40);
  EXPECT_EQ(w.ui.text(Control::deadZone), "3");
}

TEST(HeaderOnlySolution, WithoutASizeWaitsForTheRedImageAndLosesNothing) {
  Window w;
  const std::string solution = headerOnlySolution(w, false);
  w.choose({solution});
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  EXPECT_EQ(w.ui.messages(),
            std::vector<std::string>{"The plate solution in \"" + solution +
                                     "\" holds no image size (IMAGEW, IMAGEH). It takes the size of the red "
                                     "image: once that is chosen, the position and the search radius follow."});
  EXPECT_EQ(w.ui.text(Control::Edit5), solution);
  EXPECT_FALSE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.ui.text(Control::raLabel), "");

  // The red image (40 x 30) completes it.
  w.choose({w.write("red.fit", plateSolvedImage())});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  EXPECT_EQ(w.ui.messages().size(), 1u);
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.state.plate.vizierPosition, testing::plateSolvedQuery);
  EXPECT_EQ(w.ui.text(Control::raLabel), "05:34:30");
}

TEST(HeaderOnlySolution, WithoutASizeTakesTheRedImageChosenBefore) {
  Window w;
  w.choose({w.write("red.fit", plateSolvedImage())});
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
  w.choose({headerOnlySolution(w, false)});
  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
  EXPECT_TRUE(w.ui.messages().empty()) << w.ui.messages().front();
  EXPECT_TRUE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.state.plate.vizierPosition, testing::plateSolvedQuery);
}

// --- the size check before a run ---

TEST(ImageSizes, MustAgreeBetweenTheColourImagesAndThePlateSolution) {
  const auto sized = [](int width, int height) {
    FitsImage image = plateSolvedImage();
    image.width = width;
    image.height = height;
    image.stored.assign(static_cast<size_t>(width * height), 0.0);
    return image;
  };
  struct Case {
    const char* name;
    FitsImage green;
    FitsImage wcs;
    std::string message;
  };
  for (const Case& c : {Case{"allAlike", sized(40, 30), sized(40, 30), ""},
                        Case{"greenSmaller", sized(40, 20), sized(40, 30),
                             "The red, green and blue images are not the same size: red 40 x 30, green 40 x 20, "
                             "blue 40 x 30."},
                        Case{"plateSolutionOfAnotherSize", sized(40, 30), sized(80, 60),
                             "The plate solution is for an image of 80 x 60 pixels, but the red, green and blue "
                             "images are 40 x 30."}}) {
    SCOPED_TRACE(c.name);
    Window w;
    EXPECT_TRUE(
        checkImageSizes(w.state.settings, w.state.images, w.ui));  // nothing chosen yet: nothing to compare
    w.choose({w.write("wcs.fit", c.wcs)});
    askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);
    w.choose({w.write("red.fit", sized(40, 30))});
    askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
    w.choose({w.write("green.fit", c.green)});
    askAndChooseGreenImage(w.state.images, w.ui);
    w.choose({w.write("blue.fit", sized(40, 30))});
    askAndChooseBlueImage(w.state.images, w.ui);
    ASSERT_TRUE(w.ui.messages().empty());
    EXPECT_EQ(checkImageSizes(w.state.settings, w.state.images, w.ui), c.message.empty());
    EXPECT_EQ(w.ui.messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace vellumar
