/*
 * Runs isActingByte over all 256 byte values against a list of ten, so a byte wrongly counted as
 * acting fails just like one left out.
 */
#include "book/ActingBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zorabel {

namespace {

TEST(ActingBytes, ActingBytesAreExactlyTheScreenControls) {
  const std::vector<int> acting = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  for (int byte = 0; byte < 256; ++byte) {
    const bool expected = std::find(acting.begin(), acting.end(), byte) != acting.end();
    EXPECT_EQ(isActingByte(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
}

}  // namespace
}  // namespace zorabel
