// A new material's state and the blend recipes of word 0, which keep the bits no recipe owns.
#include "modules/avt_components/scene/material.h"

#include <gtest/gtest.h>

namespace {

// A new material starts dirty, so its first draw through a program with the material's blocks
// fills them.
TEST(Material, StartsOpaqueCulledAndDirtyWithNoBuffers) {
  Material m;
  EXPECT_TRUE(m.m_dirty);
  EXPECT_TRUE(m.needsUniformUpdate);
  EXPECT_EQ(m.m_blend_mode, 0);
  EXPECT_EQ(m.m_cull_mode, 2);
  EXPECT_EQ(m.m_blend_states[0], 0xF1717600u);
  // The other words differ from word 0 in bits 24 to 27 only, 4 instead of 1.
  for (size_t i = 1; i < m.m_blend_states.size(); ++i) EXPECT_EQ(m.m_blend_states[i], 0xF4717600u) << i;
  EXPECT_TRUE(m.m_use_lighting);
  EXPECT_TRUE(m.m_cast_shadow);
  EXPECT_FALSE(m.m_outline || m.m_depth_to_alpha_mask_in_ar_mode || m.m_transparency_in_ar_mode ||
               m.m_enable_depth_write);
  EXPECT_EQ(m.m_blend_color, glm::vec4(0.f));
  EXPECT_EQ(m.m_block_vs_buffer, 0u);
  EXPECT_EQ(m.m_block_fs_buffer, 0u);
  EXPECT_FALSE(m.baseTexture);
}

TEST(Material, BlendRecipesSetTheModeAndWordZeroOnly) {
  struct Case {
    Material::BlendRecipe recipe;
    uint32_t before;
    uint32_t after;
  };
  // A recipe replaces bit 0 and bits 2 to 23. From 0x3AFFFFFE, alpha blend keeps the top byte 3A
  // and bit 1, then sets 0x717601, which gives 0x3A717603.
  const Case cases[] = {
      {Material::BlendRecipe::kAlphaBlend, 0xF1717600u, 0xF1717601u},
      {Material::BlendRecipe::kAdditiveTinted, 0xF1717600u, 0xF171B601u},
      {Material::BlendRecipe::kAlphaMask, 0xF171B601u, 0xF1717600u},
      // The write mask, bits 24 to 27 and bit 1 are not the recipe's.
      {Material::BlendRecipe::kAlphaBlend, 0x3AFFFFFEu, 0x3A717603u},
      {Material::BlendRecipe::kAdditiveTinted, 0x00000000u, 0x0071B601u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.before << " recipe " << int(c.recipe));
    Material m;
    m.m_blend_states[0] = c.before;
    m.applyBlendRecipe(c.recipe);
    EXPECT_EQ(m.m_blend_states[0], c.after);
    // The mode is the recipe's own enum number, so renumbering the enum changes the stored mode.
    EXPECT_EQ(m.m_blend_mode, static_cast<uint8_t>(c.recipe));
    // Word 1 must still hold its starting value, since a recipe touches word 0 alone.
    EXPECT_EQ(m.m_blend_states[1], 0xF4717600u);
  }
}

}  // namespace
