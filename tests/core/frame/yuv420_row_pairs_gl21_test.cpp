// The row-pair packing of 4:2:0 output on a 2.1 context: its draws into several targets use the
// 2.1 forms (draw buffers, the fragment data array).
#include "tests/core/frame/yuv420_row_pairs.h"

namespace kelo::test {
namespace {

using Yuv420RowPairs21 = FrameIOFixture<GL21Test>;

TEST_F(Yuv420RowPairs21, SameBytesAsTheTwoDrawPackingAtEveryStride) {
  ExpectRowPairsMatchTwoDrawPacking(&Yuv420RowPairs21::ResetFrameSettings);
}

}  // namespace
}  // namespace kelo::test
