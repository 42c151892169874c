/*
 * Converts between encoded images in memory, RGBA pixel buffers and PNG files through the stb
 * libraries. Loading yields four channels whatever the source holds, which is why both PNG writers
 * use a row stride of width * 4 bytes. Pixels from loadImage are allocated by stb and go back to
 * it through FreeImage.
 */
#include <cstdio>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "utils/util.h"

// One int32 is one pixel, its four bytes in memory order being R, G, B and A.
int Util::SavePNG(const std::string& path, const std::vector<int32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return 0;
  return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
}

Util::LoadedImage Util::loadImage(const std::vector<unsigned char>& bytes) {
  LoadedImage image;
  // stb takes the length as an int, so a larger buffer is refused before the cast.
  if (bytes.empty() || bytes.size() > 0x7fffffff) return image;
  int w = 0, h = 0, channels = 0;
  image.pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (image.pixels) {
    image.width = w;
    image.height = h;
  }
  return image;
}

void Util::FreeImage(LoadedImage& image) {
  stbi_image_free(image.pixels);
  // Clearing the pointer makes a second FreeImage on the same image harmless.
  image = LoadedImage{};
}

bool Util::saveImg2PNG(const std::string& src, const std::string& dst) {
  BinaryFileReader reader;
  reader.Open(src);
  if (!reader.isOpen()) {
    std::printf("error-------- open file failed %s \n", src.c_str());
    return false;
  }
  reader.data.pop_back();  // the reader's trailing zero is not part of the file
  LoadedImage image = loadImage(reader.data);
  if (!image.pixels) {
    std::printf("error-------- load image failed %s\n", src.c_str());
    return false;
  }
  stbi_write_png(dst.c_str(), image.width, image.height, 4, image.pixels, image.width * 4);
  FreeImage(image);
  return true;
}
