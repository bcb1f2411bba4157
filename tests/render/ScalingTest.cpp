/*
 * Checks where a picture lands in a window under two ways of scaling. Each Case pairs a window
 * size and a scaling with the expected rectangle, and one parameterised test body runs over both
 * tables. The stream operators serve the failure messages.
 */
#include "hosts/render/Scaling.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zorabel {

// Stands outside the unnamed namespace so that argument-dependent lookup finds it when GoogleTest
// prints a rectangle.
std::ostream& operator<<(std::ostream& out, const PictureRectangle& r) {
  return out << r.width << "x" << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

struct Case {
  int windowWidth;
  int windowHeight;
  Scaling scaling;
  PictureRectangle expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.windowWidth << "x" << c.windowHeight
             << (c.scaling == Scaling::wholeMultiple ? " whole multiple" : " 4:3");
}

class PictureRectangleTest : public ::testing::TestWithParam<Case> {};

TEST_P(PictureRectangleTest, CentresTheLargestFitLetterboxed) {
  const Case& c = GetParam();
  EXPECT_EQ(pictureRectangle(c.windowWidth, c.windowHeight, c.scaling), c.expected);
}

// For 1920x1080 the factor is the smaller of 1920 / 720 and 1080 / 400, both 2 in whole numbers:
// 1440x800, with half the spare 480 and 280 as offsets. An odd spare rounds down, so 799 - 400 =
// 399 gives 199. A negative width counts as zero.
INSTANTIATE_TEST_SUITE_P(
    WholeMultiple, PictureRectangleTest,
    ::testing::Values(Case{720, 400, Scaling::wholeMultiple, {0, 0, 720, 400}},
                      Case{1439, 799, Scaling::wholeMultiple, {359, 199, 720, 400}},
                      Case{1920, 1080, Scaling::wholeMultiple, {240, 140, 1440, 800}},
                      Case{1440, 1200, Scaling::wholeMultiple, {0, 200, 1440, 800}},
                      Case{3000, 800, Scaling::wholeMultiple, {780, 0, 1440, 800}},
                      Case{3840, 2160, Scaling::wholeMultiple, {120, 80, 3600, 2000}},
                      // Smaller than the picture: shrunk, keeping its shape.
                      Case{640, 480, Scaling::wholeMultiple, {0, 62, 640, 355}},
                      Case{0, 0, Scaling::wholeMultiple, {0, 0, 0, 0}},
                      Case{-5, 300, Scaling::wholeMultiple, {0, 150, 0, 0}}));

// In 720x400 the height is the limit: 400 * 4 / 3 gives 533, rounded down, and half the spare 187
// gives 93.
INSTANTIATE_TEST_SUITE_P(
    FourByThree, PictureRectangleTest,
    ::testing::Values(Case{720, 540, Scaling::fourByThree, {0, 0, 720, 540}},
                      Case{800, 600, Scaling::fourByThree, {0, 0, 800, 600}},
                      Case{1920, 1080, Scaling::fourByThree, {240, 0, 1440, 1080}},
                      Case{1280, 1024, Scaling::fourByThree, {0, 32, 1280, 960}},
                      Case{720, 400, Scaling::fourByThree, {93, 0, 533, 400}},
                      Case{0, 0, Scaling::fourByThree, {0, 0, 0, 0}}));

}  // namespace
}  // namespace zorabel
