/*
 * Supplies the texture tests with input images and reads textures back for comparison. Input is
 * either loaded from the fixture directory or assembled in memory as PNG, KTX, ETC1 blocks or a
 * ZIP package, and it travels as Bytes throughout. The read-back functions bind the texture, query
 * it and then leave texture 0 bound, so they need a current GL context and do not restore an
 * earlier binding.
 */
#include "tests/core/gl/texture/texture_support.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/zip_writer.h"

namespace kelo::test {
namespace {

// Callback for the stb writer, which may deliver the file in several pieces; each is added after
// the last.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

// Writes the lowest byte first whatever the host's byte order: 0x04030201 becomes 01 02 03 04.
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

Bytes ReadFixture(const std::string& name) {
  const std::string path = std::string(KELO_FIXTURES_DIR) + "/images/" + name;
  std::ifstream in(path, std::ios::binary);
  // A missing file fails the test but does not stop it; the caller goes on with an empty vector.
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Png(int width, int height, uint32_t (*pixel)(int x, int y)) {
  // stb reads these words as bytes in memory order, so on a little-endian host red is the lowest
  // byte of a pixel: 0xFF0000FF is opaque red.
  std::vector<uint32_t> rgba(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rgba[static_cast<size_t>(y) * width + x] = pixel(x, y);
  }
  Bytes out;
  stbi_write_png_to_func(Append, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

// Levels are written in the order given, largest first, each after its byte count. No padding is
// added, so image sizes should be multiples of 4 to keep the next count where a KTX reader expects
// it.
Bytes Ktx(uint32_t internalFormat, uint32_t glFormat, uint32_t glType, uint32_t width, uint32_t height,
          const std::vector<Bytes>& levels) {
  static const unsigned char kId[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
  Bytes out(kId, kId + 12);
  const uint32_t header[13] = {0x04030201, glType, glType ? 1u : 0u, glFormat, internalFormat, glFormat ? glFormat : 0x1907,
                               width, height, 0, 0, 1, static_cast<uint32_t>(levels.size()), 0};
  for (uint32_t v : header) Put32(out, v);
  for (const Bytes& image : levels) {
    Put32(out, static_cast<uint32_t>(image.size()));
    out.insert(out.end(), image.begin(), image.end());
  }
  return out;
}

EtcImage Etc1Image8x8() {
  // Records of etc_blocks.bin: kind, mode, the block (8 bytes for a colour block), 16 RGBA pixels.
  const Bytes records = ReadFixture("etc_blocks.bin");
  EtcImage image;
  image.pixels.assign(8 * 8 * 4, 0);
  int taken = 0;
  size_t at = 0;
  while (taken < 4 && at + 2 <= records.size()) {
    const int kind = records[at], mode = records[at + 1];
    const size_t n = kind ? 16 : 8;
    // A record takes 2 + 8 + 64 = 74 bytes when kind is 0 and 82 otherwise. The size must be
    // worked out for skipped records too, or the walk loses its place.
    const size_t next = at + 2 + n + 64;
    if (next > records.size()) break;
    // ETC1 has the individual and differential modes only.
    if (kind == 0 && (mode == 0 || mode == 1)) {
      image.blocks.insert(image.blocks.end(), records.begin() + at + 2, records.begin() + at + 10);
      // Accepted blocks fill the image left to right, then down. For the fourth block (taken = 3)
      // bx and by are 1, so its pixel p = 6 lands at x = 6, y = 5.
      const int bx = taken % 2, by = taken / 2;
      for (int p = 0; p < 16; ++p) {
        const int x = bx * 4 + p % 4, y = by * 4 + p / 4;
        std::memcpy(&image.pixels[(static_cast<size_t>(y) * 8 + x) * 4], &records[at + 10 + p * 4], 4);
      }
      ++taken;
    }
    at = next;
  }
  // With too few usable records the rest of the pixels would stay zero, so a short file is
  // reported here.
  EXPECT_EQ(taken, 4);
  return image;
}

std::shared_ptr<CVeraRUD::CZipFile> Package(const std::vector<std::pair<std::string, Bytes>>& entries) {
  ZipWriter writer;
  for (const auto& [name, bytes] : entries) writer.Add(name, bytes, ZipWriter::Options{});
  // The archive shares ownership of its bytes, so the package lives wholly in memory and needs no
  // file.
  return std::make_shared<CVeraRUD::CZipFile>(std::make_shared<Bytes>(writer.Finish()));
}

// Two targets are needed for cube maps: the texture is bound as GL_TEXTURE_CUBE_MAP, but a level
// is queried through one of its faces.
GLint LevelParameter(GLenum bindTarget, GLenum imageTarget, GLuint tex, int level, GLenum name) {
  GLint v = 0;
  glBindTexture(bindTarget, tex);
  glGetTexLevelParameteriv(imageTarget, level, name, &v);
  glBindTexture(bindTarget, 0);
  return v;
}

Bytes TexImageRgba(GLenum bindTarget, GLenum imageTarget, GLuint tex, int level) {
  // The buffer is sized from the level itself, because glGetTexImage writes the whole level and
  // takes no buffer size.
  const GLint w = LevelParameter(bindTarget, imageTarget, tex, level, GL_TEXTURE_WIDTH);
  const GLint h = LevelParameter(bindTarget, imageTarget, tex, level, GL_TEXTURE_HEIGHT);
  Bytes out(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(bindTarget, tex);
  glGetTexImage(imageTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(bindTarget, 0);
  return out;
}

GLint TargetParameter(GLenum target, GLuint tex, GLenum name) {
  GLint v = 0;
  glBindTexture(target, tex);
  glGetTexParameteriv(target, name, &v);
  glBindTexture(target, 0);
  return v;
}

}  // namespace kelo::test
