/*
 * Turns the bytes of one image into a new GLTexture, and separately works out how many bytes such
 * a texture will hold. Both paths sniff the format first: KTX and DDS go to their own loaders,
 * everything else is treated as a picture with one canvas. The LoadImage_Fast overloads differ
 * only in where the bytes come from and meet in Load.
 */
#include "core/gl/texture_loader.h"

#include <climits>
#include <memory>

#include <webp/decode.h>

#include "common/zip_wrapper.h"
#include "core/gl/gl_texture.h"
#include "utils/image_decode.h"
#include "utils/ktx_dds_image.h"
#include "utils/log.h"
#include "utils/webp_anim.h"

namespace imgTool {
namespace {

GLTexture* FromPixels(CPNGImage& decoded, const std::string& name, int wrapMode, int mipmap) {
  if (!decoded.data) {
    // A result without pixels can still carry an animation decoder, which is released here because
    // the caller gets only null.
    if (decoded.animation) WebpAnimDelete(decoded.animation);
    KLOG_UNGATED(3, "failed to load texture: {}", name);
    return nullptr;
  }
  // The aliasing constructor shares ownership with decoded.data, so the pixels outlive the
  // CPNGImage they came from.
  std::shared_ptr<uint8_t> pixels(decoded.data, decoded.data.get());
  return new GLTexture(name, pixels, decoded.width, decoded.height, wrapMode, mipmap, 0, 4);
}

GLTexture* FromImage(KTXDDSImage* image, const char* failure, const std::string& name, int wrapMode, int mipmap) {
  if (!image) {
    KLOG_UNGATED(3, fmt::runtime(failure), name);
    return nullptr;
  }
  // The shared_ptr takes over the raw image; the caller must not delete it.
  return new GLTexture(name, std::shared_ptr<KTXDDSImage>(image), wrapMode, mipmap);
}

GLTexture* Load(uint8_t* bytes, size_t size, const std::string& name, int wrapMode, int mipmap, LoadQuality quality) {
  if (!bytes || size == 0) return nullptr;
  const PicFormat kind = getPicFormat(bytes, size);
  if (kind == PIC_FORMAT_DDS) {
    return FromImage(loadDDSImage(bytes, size, quality), "failed to load texture dds: {}", name, wrapMode, mipmap);
  }
  if (kind == PIC_FORMAT_KTX) {
    return FromImage(loadKTXImage(bytes, size, quality), "failed to load texture ktx: {}", name, wrapMode, mipmap);
  }
  CPNGImage decoded;
  // The decoders take an int length. A larger size is never narrowed: decoded stays without data
  // and FromPixels reports the failure.
  if (size <= static_cast<size_t>(INT_MAX)) {
    const int count = static_cast<int>(size);
    decoded = kind == PIC_FORMAT_WEBP ? LoadWebP(bytes, count) : LoadImage(bytes, count);
  }
  return FromPixels(decoded, name, wrapMode, mipmap);
}

// The texture's canvas and the decoder's current and previous ones.
constexpr uint64_t kAnimationCanvases = 3;

bool IsAnimation(const uint8_t* bytes, size_t size) {
  WebPBitstreamFeatures features{};
  // has_animation is read only after the header parsed.
  return WebPGetFeatures(bytes, size, &features) == VP8_STATUS_OK && features.has_animation;
}

}  // namespace

uint64_t PictureTextureBytes(const uint8_t* bytes, size_t size, LoadQuality quality) {
  const PicFormat kind = getPicFormat(bytes, size);
  if (kind == PIC_FORMAT_KTX || kind == PIC_FORMAT_DDS) {
    const std::unique_ptr<KTXDDSImage> image(kind == PIC_FORMAT_KTX ? loadKTXImage(bytes, size, quality)
                                                                    : loadDDSImage(bytes, size, quality));
    return image ? image->storage.KeptBytes() : 0;
  }
  const uint64_t canvas = DecodedImageBytes(bytes, size);
  // A canvas of 1,000 bytes counts as 3,000 for an animated WebP and 1,000 otherwise; 0 stays 0.
  return kind == PIC_FORMAT_WEBP && canvas != 0 && IsAnimation(bytes, size) ? canvas * kAnimationCanvases : canvas;
}

GLTexture* LoadImage_Fast(std::vector<uint8_t>& bytes, const std::string& name, int wrapMode, int mipmap,
                          LoadQuality quality) {
  return Load(bytes.data(), bytes.size(), name, wrapMode, mipmap, quality);
}

GLTexture* LoadImage_Fast(zipWrapper& entry, const std::string& name, int wrapMode, int mipmap, LoadQuality quality) {
  return Load(entry.Data(), entry.size(), name, wrapMode, mipmap, quality);
}

}  // namespace imgTool
