// An RGBA8 texture over a caller-filled pixel buffer, made on first use with linear filtering,
// clamp-to-edge and no mipmaps; the AI wrapper's mask and image textures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VkAITexture {
 public:
  VkAITexture(std::string name, std::shared_ptr<unsigned char>& pixels, int width, int height, int wrap, int mipmap,
              int floatFormat, int channels);
  ~VkAITexture();
  VkAITexture(const VkAITexture&) = delete;
  VkAITexture& operator=(const VkAITexture&) = delete;

  // The GL name, creating the GL object from the pixels on first use.
  uint32_t GetTexture(int frame, bool nearest);
  // Replaces the whole image of an existing GL object with new pixels of the same size.
  void Update(std::shared_ptr<unsigned char>& pixels);
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  const std::string& name() const { return m_name; }
  const unsigned char* pixels() const { return m_pixels.get(); }

 private:
  std::string m_name;
  std::shared_ptr<unsigned char> m_pixels;
  int m_width;
  int m_height;
  uint32_t m_texture = 0;
};

namespace kelo::ai {
// Grey RGBA bytes of a float mask: every channel of pixel i is trunc(mask[i] * 255), clamped.
std::shared_ptr<unsigned char> MaskToGreyRGBA(const float* mask, size_t count);
}  // namespace kelo::ai
