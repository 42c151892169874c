// Cross-check of the software ETC2 decoders against Mesa's own, through a texture read-back.
#include <GL/gl.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/gl_test.h"
#include "utils/decode_etc.h"

namespace kelo::test {
namespace {

// Uploads the blocks as a width x height texture and reads it back as RGBA8.
std::vector<uint32_t> MesaDecode(GLenum format, int width, int height, const std::vector<uint8_t>& blocks) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0,
                         static_cast<GLsizei>(blocks.size()), blocks.data());
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glDeleteTextures(1, &tex);
  return out;
}

// Random blocks cover every mode; the image is one block wide and many blocks tall.
void CompareWithMesa(GLenum format, int blockBytes, uint32_t seed) {
  constexpr int kBlocks = 4096;
  std::mt19937 rng(seed);
  std::vector<uint8_t> blocks(static_cast<size_t>(kBlocks) * blockBytes);
  for (uint8_t& b : blocks) b = static_cast<uint8_t>(rng());
  const int width = 8, height = kBlocks / 2 * 4;
  const std::vector<uint32_t> mesa = MesaDecode(format, width, height, blocks);
  ASSERT_EQ(GLErrorNow(), 0u);
  std::vector<uint32_t> ours(mesa.size());
  ASSERT_EQ(format == 0x9278 ? decode_etc_eac(width, height, blocks.data(), blocks.size(), ours.data())
                             : decode_etc(width, height, blocks.data(), blocks.size(), ours.data()),
            1);
  int mismatches = 0;
  for (size_t i = 0; i < ours.size() && mismatches < 10; ++i) {
    if (ours[i] != mesa[i]) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "pixel " << std::dec << i << ": ours 0x" << std::hex << ours[i]
                    << ", Mesa 0x" << mesa[i];
    }
  }
}

TEST_F(GLTest, Etc2RgbMatchesMesa) { CompareWithMesa(0x9274, 8, 1); }
TEST_F(GLTest, Etc2RgbaEacMatchesMesa) { CompareWithMesa(0x9278, 16, 2); }

}  // namespace
}  // namespace kelo::test
