// Each item's lip masks are its own: the lip mesh and crop texts it gives LipMaskInit, the mask
// texture and targets a mask is drawn into, and the box of its latest mask. Another item at work
// in its own frames, with a mesh, texts and lips of its own, changes none of them: an item that
// keeps its first mask and one that masks each frame both show their own frames alone.
#include <string>
#include <vector>

#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/lip_scripts.h"

namespace kelo::test {
namespace {

using LipMaskItems = UntimedTest;

const PackageEntries kMasks = {{"full.png", SolidImage(8, 8, 0xFFFFFFFFu)},
                               {"half.png", SolidImage(8, 8, 0x80808080u)}};

std::string Mask(const std::string& lips, int type) {
  return "Vantelisk.LipMaskGetTexture2(" + lips + ", Vantelisk.m_texid_raw_input, 320, 320, 1, " + kLipExtra +
         ", full, half, " + std::to_string(type) + ", 1)";
}

// Shows its mask (made in its first frame only, or in each) and its box's left edge in red.
std::string MaskingScript(const std::string& init, bool everyFrame) {
  return "var full = Vantelisk.LoadTexture('full.png', 0), half = Vantelisk.LoadTexture('half.png', 0);\n" + init +
         "({ n: 0, tex: 0, RenderNonFace: function () {\n"
         "  if (" + (everyFrame ? "true" : "this.n++ === 0") + ") this.tex = " + Mask(LipLandmarks(130, 215), 0) + ";\n"
         "  var box = Vantelisk.LipMaskGetAABB();\n"
         "  Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(texture2D(tex_in, st).r, u_box, 0.0, 1.0); }',"
         " {tex_in: this.tex, u_box: box[0]}, {}); } })";
}

TEST_P(LipMaskItems, AnotherItemsLipMasksChangeNoneOfAnItemsOwn) {
  struct Case {
    const char* name;
    bool everyFrame;
  };
  for (const Case c : {Case{"the mask kept from its first frame", false}, Case{"a mask each frame", true}}) {
    SCOPED_TRACE(c.name);
    PackageEntries b = kMasks;
    b["script.js"] = MaskingScript(LipInit(), c.everyFrame);
    const int item = CreateItem(b);
    ASSERT_GT(item, 0);
    RenderRgba(input_, kW, kH, {item});
    const std::vector<uint8_t> alone = RenderRgba(input_, kW, kH, {item});
    ASSERT_GT(MaxDifference(alone, input_), 100) << "no mask shows";
    ASSERT_TRUE(FrameGives({item}, alone));

    // Another mesh and texts (the mask's red 0), other lips, every lip type.
    PackageEntries a = kMasks;
    std::string masks;
    for (int type : {0, 3, 6, 7}) masks += "  try { " + Mask(LipLandmarks(150, 180), type) + "; } catch (e) {}\n";
    a["script.js"] = "var full = Vantelisk.LoadTexture('full.png', 0), half = Vantelisk.LoadTexture('half.png', 0);\n"
                     "({ RenderNonFace: function () {\n  " + LipInit("0.0") + masks + "} })";
    const int other = CreateItem(a);
    ASSERT_GT(other, 0);
    RenderRgba(input_, kW, kH, {other});
    EXPECT_TRUE(FrameGives({item}, alone)) << "while the other lives";
    RenderRgba(input_, kW, kH, {other, item});
    EXPECT_TRUE(FrameGives({item}, alone)) << "after a frame of both";
    vkDestroyItem(other);
    EXPECT_TRUE(FrameGives({item}, alone)) << "after the other went";
    vkDestroyAllItems();
  }
}

KELO_ISOLATION_CONTEXTS(LipMaskItems);

}  // namespace
}  // namespace kelo::test
