// The library's texture: a CPU-side source (package entry, pixel buffer, KTX/DDS image or
// animated WebP) whose GL texture is created on the GL thread at first use. What it holds is
// charged, as it takes it, to the item the library works for (core/gl/made_for_items.h); past that
// item's limits it stays empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "utils/image_decode.h"
#include "utils/load_quality.h"

namespace CVeraRUD {
class CZipFile;
}
namespace imgTool {
struct KTXDDSImage;
}
struct zipWrapper;

class GLTexture {
 public:
  GLTexture();
  GLTexture(std::shared_ptr<CVeraRUD::CZipFile> zip, std::string name, int wrapMode, int mipmap,
            imgTool::LoadQuality quality, int mipLevelCount);
  // Wraps an existing GL name, which the texture then owns.
  GLTexture(std::string name, int tex);
  // floatKind: 0 8-bit, 1 32-bit float RGBA, other 16-bit float RGBA.
  GLTexture(std::string name, std::shared_ptr<uint8_t>& pixels, int width, int height, int wrapMode, int mipmap,
            int floatKind, int channels);
  GLTexture(std::string name, std::shared_ptr<imgTool::KTXDDSImage> image, int wrapMode, int mipmap);
  ~GLTexture();
  GLTexture(const GLTexture&) = delete;
  GLTexture& operator=(const GLTexture&) = delete;

  // The package texture when its entry decoded to pixels, an image or an animation; else empty.
  static std::shared_ptr<GLTexture> New(std::shared_ptr<CVeraRUD::CZipFile> zip, const std::string& name,
                                        int wrapMode, int mipmap, imgTool::LoadQuality quality, int mipLevelCount);

  // The GL name, created or updated as needed; 0 when no source gave anything.
  uint32_t GetTexture(int frame, bool nearest);
  uint32_t getTex() const { return tex; }
  void setTex(int value) { tex = static_cast<uint32_t>(value); }
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  void setWidth(int value) { width = value; }
  void setHeight(int value) { height = value; }
  void setWrapMode(int value) { wrapMode = value; }
  void setMipmap(int value) { mipmap = value; }
  void setLazy() { lazy = 1; }
  std::shared_ptr<uint8_t> getImg() const { return pixels; }
  // New pixels for the existing texture, uploaded at the next GetTexture.
  void updateTex(std::shared_ptr<uint8_t>& newPixels);
  void SetFPS(int fps);
  int GetFrameCount() const;
  // The mip step on the texture bound to GL_TEXTURE_2D.
  void GenerateMipmap();
  // Drops the GL name (or hands a lazy one to the context's pending list); the source stays.
  void releaseGL();
  void prepareImageBuffer();
  // Uploads `image`; false when some level could not be given its real contents.
  bool createCompressTexture();

  static bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }
  static imgTool::CPNGImage LoadPNG(PicFormat kind, zipWrapper& entry, imgTool::LoadQuality quality);
  static imgTool::KTXDDSImage* LoadKTXDDS(PicFormat kind, zipWrapper& entry, imgTool::LoadQuality quality);

  int mipmap = 0;
  int floatKind = 0;
  uint32_t tex = 0;
  int lazy = 0;
  int channels = 4;
  std::shared_ptr<CVeraRUD::CZipFile> zip;
  imgTool::LoadQuality quality = imgTool::LOAD_QUALITY_FULL;
  std::shared_ptr<uint8_t> pixels;  // rows top to bottom, tightly packed; null once uploaded
  int width = 0;
  int height = 0;
  int wrapMode = 0;
  std::string name;
  std::shared_ptr<imgTool::KTXDDSImage> image;
  bool dirty = false;
  void* animation = nullptr;  // WebpAnim handle, owned
  int currentFrame = -1;
  int mipLevelCount = 0;
  int mipBaseLevel = 0;
  // Every texel of the GL texture as last uploaded from pixels has full alpha (or no alpha
  // channel); false while unknown: compressed, float, animated and wrapped textures.
  bool opaque = false;
  // Known to the table of what the library makes for items (core/gl/made_for_items.h): charged to
  // them, and once made for them reached by their scripts alone.
  bool madeForItems = false;
  // What it holds, or will once its GL texture is made, as the driver keeps it; set when it takes
  // its source, and grown by a mip chain it makes.
  uint64_t storageBytes = 0;
  // The item it was made for had no room for it: it stays empty.
  bool storageRefused = false;
  bool mipChainHeld = false;

 private:
  uint32_t Create(int frame, bool nearest);
  uint32_t Update(int frame);
  void MipStep();
  // Charges its storage: false, and nothing kept, past the limits of the item it is made for.
  bool TakeStorage(uint64_t bytes);
  // Whether the levels of a mip chain below its base fit, charged the first time.
  bool MipChainFits();
};

// S3TC, ETC1, ETC2 RGB, ETC2 RGBA8 and the linear LDR ASTC formats.
bool isCompressFormat(int internalFormat);
