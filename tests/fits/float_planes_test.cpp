// Image planes read and written as 32-bit floats through cfitsio.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "fits/float_planes.h"
#include "fits/header_editing.h"
#include "fits_fixture.h"

namespace vellumar::testing {
namespace {

using FloatPlanes = FitsTest;

TEST_F(FloatPlanes, ReadTheFilesOwnUnitsWithBzeroAndBscale) {
  FitsImage image;
  image.bitpix = 16;
  image.width = 3;
  image.height = 2;
  image.stored = {-32768, 0, 32767, 1, 2, 3};
  image.keywords = {{"BZERO", 32768.0, ""}, {"BSCALE", 0.5, ""}};
  FloatPlane plane = readFloatPlane(write("u16.fit", image));
  EXPECT_EQ(plane.width, 3);
  EXPECT_EQ(plane.height, 2);
  EXPECT_EQ(plane.values, (std::vector<float>{16384.0f, 32768.0f, 49151.5f, 32768.5f, 32769.0f, 32769.5f}));
  EXPECT_EQ(plane.at(2, 1), 32769.5f);
}

TEST_F(FloatPlanes, WrittenCubeReadsBackPlaneByPlaneWithItsCards) {
  FloatPlane red{2, 2, {1.5f, 2.5f, 3.5f, NAN}};
  FloatPlane green{2, 2, {10, 20, 30, 40}};
  FloatPlane blue{2, 2, {-1, -2, -3, 1e30f}};
  std::filesystem::path path = scratch.file("cube [1].fits");
  FreshFile out(path);
  writeFloatPlanes(out, {&red, &green, &blue}, {stringCard("OBJECT", "M 42")},
                   {"Colour-calibrated", std::string(100, 'x')});
  out.commit();
  FloatPlane back = readFloatPlane(path, 1);
  EXPECT_EQ(back.values[2], 3.5f);
  EXPECT_TRUE(std::isnan(back.values[3]));
  EXPECT_EQ(readFloatPlane(path, 2).values, green.values);
  EXPECT_EQ(readFloatPlane(path, 3).values, blue.values);

  std::string bytes = readFile(path);
  EXPECT_NE(bytes.find("BITPIX  =                  -32"), std::string::npos);
  EXPECT_NE(bytes.find("NAXIS3  =                    3"), std::string::npos);
  EXPECT_NE(bytes.find("OBJECT  = 'M 42    '"), std::string::npos);
  EXPECT_NE(bytes.find("HISTORY Colour-calibrated"), std::string::npos);
  EXPECT_EQ(bytes.size() % 2880, 0u);
}

TEST_F(FloatPlanes, ProblemsNameTheFileAndTheReason) {
  FloatPlane plane{1, 1, {1}};
  FloatPlane wider{2, 1, {1, 2}};
  std::filesystem::path target = scratch.file("calibrated.fits");
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const OperationError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  {
    FreshFile out(target);
    EXPECT_EQ(message([&] { writeFloatPlanes(out, {&plane, &wider}, {}, {}); }),
              "Cannot write file \"" + target.string() + "\". The planes differ in size.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "the fresh file goes with it";

  std::filesystem::path flat = write("flat.fit", headerOnly({}));
  EXPECT_EQ(message([&] { readFloatPlane(flat, 2); }),
            "Cannot read the image in \"" + flat.string() + "\". It has no plane 2 (it holds 1).");
  std::filesystem::path text = scratch.file("notes.txt");
  writeFile(text, "no FITS file at all");
  EXPECT_EQ(message([&] { readFloatPlane(text); }).rfind("Cannot read the FITS file \"" + text.string() + "\": ", 0),
            0u);
}

}  // namespace
}  // namespace vellumar::testing
