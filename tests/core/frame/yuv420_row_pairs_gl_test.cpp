// 4:2:0 output packed by one draw over pairs of rows (I420 with a second draw splitting its
// planes) must hand the host the bytes of the two-draw packing, whatever the orientation and the
// host's row strides, and leave the host's row padding alone; on the 3.3 contexts.
#include "tests/core/frame/yuv420_row_pairs.h"

namespace kelo::test {
namespace {

template <class Base>
class Yuv420RowPairs : public FrameIOFixture<Base> {};
using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(Yuv420RowPairs, Contexts);

TYPED_TEST(Yuv420RowPairs, SameBytesAsTheTwoDrawPackingAtEveryStride) {
  ExpectRowPairsMatchTwoDrawPacking(&FrameIOFixture<TypeParam>::ResetFrameSettings);
}

}  // namespace
}  // namespace kelo::test
