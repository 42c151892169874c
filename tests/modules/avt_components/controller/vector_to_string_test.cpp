/*
 * Pins the exact text VectorToString gives for int and float vectors: an empty list keeps both
 * padding spaces, a comma and space part the elements, floats print six decimals.
 */
#include <gtest/gtest.h>

#include "modules/avt_components/controller/vector_to_string.h"

namespace {

TEST(VectorToString, WritesBracedListsInTheStandardDecimalForm) {
  EXPECT_EQ(Controller::VectorToString(std::vector<int>{}), "{  }");
  EXPECT_EQ(Controller::VectorToString(std::vector<int>{1, 2, 3}), "{ 1, 2, 3 }");
  EXPECT_EQ(Controller::VectorToString(std::vector<int>{-7}), "{ -7 }");
  EXPECT_EQ(Controller::VectorToString(std::vector<float>{0.25f, -1.0f}), "{ 0.250000, -1.000000 }");
  EXPECT_EQ(Controller::VectorToString(std::vector<float>{1.5f}), "{ 1.500000 }");
}

}  // namespace
