/*
 * Turns pictures from a zip entry, caller memory, a KTX or DDS image or an animated WebP into a GL
 * texture. The decoded data waits on the CPU, with its storage charged first, until GetTexture
 * makes the GL object and drops the pixels or image. Later GetTexture calls send replaced pixels
 * or the next animation frame. After releaseGL the name is 0, and the following GetTexture decodes
 * the zip entry again or makes a blank texture of the same size. Calls that upload or build mip
 * levels need a current GL context.
 */
#include "core/gl/gl_texture.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/zip_file.h"
#include "common/zip_wrapper.h"
#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_create_texture.h"
#include "core/gl/made_for_items.h"
#include "core/gl/texture_loader.h"
#include "utils/ktx_dds_image.h"
#include "utils/log.h"
#include "utils/webp_anim.h"
#include "vivazur.h"

namespace {

constexpr int kMaxDimension = 16384;

// Whether 8-bit pixels of that many channels all have full alpha; a channel count without
// alpha samples as opaque.
bool AllOpaque(const uint8_t* pixels, int width, int height, int channels, int floatKind) {
  // False means "not known to be opaque": float pixels and two-channel pixels are not examined.
  if (floatKind != 0) return false;
  if (channels == 1 || channels == 3) return true;
  if (channels != 4 || width <= 0 || height <= 0) return false;
  const size_t texels = size_t(width) * size_t(height);
  for (size_t i = 0; i < texels; ++i)
    if (pixels[i * 4 + 3] != 0xFF) return false;
  return true;
}

// Unlisted modes, 0 and 3 among them, clamp to the edge.
GLint WrapFor(int wrapMode) {
  switch (wrapMode) {
    case 1:
      return GL_REPEAT;
    case 2:
      return GL_MIRRORED_REPEAT;
    case 4:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_CLAMP_TO_EDGE;
  }
}

// A result of 0, as for two channels, makes Update skip the upload.
GLenum PixelFormatFor(int channels) {
  switch (channels) {
    case 1:
      return GL_RED;
    case 3:
      return GL_RGB;
    case 4:
      return GL_RGBA;
    default:
      return 0;
  }
}

// How texture pixels are laid out by channel count and float kind, as GetTexture creates them.
struct Layout {
  int internalFormat;
  GLenum type;
};

// One and three channels are 8-bit whatever floatKind says. With other channel counts, floatKind 1
// means 32-bit floats and any other non-zero value half floats.
Layout LayoutFor(int channels, int floatKind) {
  if (channels == 1) return {GL_RED, GL_UNSIGNED_BYTE};
  if (channels == 3) return {GL_RGB, GL_UNSIGNED_BYTE};
  if (floatKind == 1) return {GL_RGBA32F, GL_FLOAT};
  if (floatKind != 0) return {GL_RGBA16F, GL_HALF_FLOAT};
  return {GL_RGBA, GL_UNSIGNED_BYTE};
}

// Tightly packed rows of 1- and 3-byte pixels need an unpack alignment of 1.
class UnpackAlignment {
 public:
  // An RGB row 5 pixels wide has 15 bytes, but with an alignment of 4 GL would step 16 and skew
  // the picture. The old value is restored at scope end for other uploads.
  UnpackAlignment() {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~UnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved_); }
  UnpackAlignment(const UnpackAlignment&) = delete;
  UnpackAlignment& operator=(const UnpackAlignment&) = delete;

 private:
  GLint saved_ = 4;
};

// What a memory texture's GL texture holds a texel: drivers keep three channels in four bytes.
uint64_t TexelBytes(int channels, int floatKind) {
  // Three half-float channels, for example, count as 4 * 2 = 8 bytes.
  const uint64_t perChannel = floatKind == 0 ? 1 : (floatKind == 1 ? 4 : 2);
  return uint64_t(channels == 3 ? 4 : std::max(channels, 1)) * perChannel;
}

std::shared_ptr<uint8_t> ZeroBuffer(int width, int height, int channels, int floatKind) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;
  const uint64_t bytesPerChannel = floatKind == 0 ? 1 : (floatKind == 1 ? 4 : 2);
  // Multiplied in 64 bits: at the size limit with four 32-bit channels, 16384 * 16384 * 16 is
  // 4294967296, one more than 32 bits can hold.
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                         static_cast<uint64_t>(std::max(channels, 1)) * bytesPerChannel;
  // The empty parentheses zero the memory. The explicit deleter is needed because a shared_ptr to
  // a single byte would call delete instead of delete[].
  return std::shared_ptr<uint8_t>(new uint8_t[count](), std::default_delete<uint8_t[]>());
}

}  // namespace

bool isCompressFormat(int internalFormat) {
  return (internalFormat >= 0x83F0 && internalFormat <= 0x83F3) || internalFormat == 0x8D64 ||
         internalFormat == 0x9274 || internalFormat == 0x9278 || (internalFormat >= 0x93B0 && internalFormat <= 0x93BD);
}

GLTexture::GLTexture() : mipLevelCount(-1) {}

GLTexture::GLTexture(std::shared_ptr<CVeraRUD::CZipFile> zipFile, std::string entryName, int wrap, int mip,
                     imgTool::LoadQuality loadQuality, int levelCount)
    : mipmap(mip),
      zip(std::move(zipFile)),
      quality(loadQuality),
      wrapMode(wrap),
      name(std::move(entryName)),
      mipLevelCount(levelCount) {
  // Decodes at once, so the object may end up holding nothing; New checks for that.
  prepareImageBuffer();
}

// Takes over an existing GL name: GetTexture goes straight to Update, and the destructor releases
// the name like one made here.
GLTexture::GLTexture(std::string textureName, int existing)
    : tex(static_cast<uint32_t>(existing)), name(std::move(textureName)), mipLevelCount(-1) {}

// Shares the caller's pixels without copying them, so changes made before the first GetTexture are
// uploaded too.
GLTexture::GLTexture(std::string textureName, std::shared_ptr<uint8_t>& data, int w, int h, int wrap, int mip, int kind,
                     int channelCount)
    : mipmap(mip),
      floatKind(kind),
      channels(channelCount),
      pixels(data),
      width(w),
      height(h),
      wrapMode(wrap),
      name(std::move(textureName)),
      mipLevelCount(-1) {
  // Negative sides count as 0, which makes the size 0 and needs no charge.
  const uint64_t bytes = uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0)) * TexelBytes(channels, floatKind);
  if (!TakeStorage(bytes)) {
    // A refused texture keeps neither pixels nor size, and storageRefused stops prepareImageBuffer
    // from making a blank one later.
    pixels.reset();
    width = height = 0;
  }
}

GLTexture::GLTexture(std::string textureName, std::shared_ptr<imgTool::KTXDDSImage> ktx, int wrap, int mip)
    : mipmap(mip), wrapMode(wrap), name(std::move(textureName)), image(std::move(ktx)), mipLevelCount(-1) {
  if (image && !TakeStorage(image->storage.KeptBytes())) image.reset();
}

GLTexture::~GLTexture() {
  KLOGD(LOG_MODULE_PIPE, "~GLTexture:{}", tex);
  // Comes before MadeObjectGone, as it still reports the dropped name for this object.
  releaseGL();
  if (madeForItems) kelo::MadeObjectGone(this);
  pixels.reset();
  image.reset();
  if (animation) WebpAnimDelete(animation);
  animation = nullptr;
}

// Returns null when the entry is missing, cannot be decoded or is refused storage, so callers get
// either a texture with data or none.
std::shared_ptr<GLTexture> GLTexture::New(std::shared_ptr<CVeraRUD::CZipFile> zipFile, const std::string& entryName,
                                          int wrap, int mip, imgTool::LoadQuality loadQuality, int levelCount) {
  auto texture = std::make_shared<GLTexture>(std::move(zipFile), entryName, wrap, mip, loadQuality, levelCount);
  if (texture->pixels || texture->image || texture->animation) return texture;
  return nullptr;
}

imgTool::CPNGImage GLTexture::LoadPNG(PicFormat kind, zipWrapper& entry, imgTool::LoadQuality) {
  if (kind == PIC_FORMAT_KTX || kind == PIC_FORMAT_DDS) return {};
  // The decoders take the size as an int, so larger entries are turned away before the cast.
  if (entry.size() > static_cast<size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(entry.size());
  return kind == PIC_FORMAT_WEBP ? imgTool::LoadWebP(entry.Data(), size) : imgTool::LoadImage(entry.Data(), size);
}

// The caller owns the returned pointer; prepareImageBuffer hands it to image.
imgTool::KTXDDSImage* GLTexture::LoadKTXDDS(PicFormat kind, zipWrapper& entry, imgTool::LoadQuality loadQuality) {
  if (kind == PIC_FORMAT_KTX) return imgTool::loadKTXImage(entry.Data(), entry.size(), loadQuality);
  if (kind == PIC_FORMAT_DDS) return imgTool::loadDDSImage(entry.Data(), entry.size(), loadQuality);
  return nullptr;
}

// Charges the texture's storage before it is used. Zero bytes pass without a charge. A refusal is
// remembered in storageRefused, and madeForItems, once set, stays set.
bool GLTexture::TakeStorage(uint64_t bytes) {
  if (bytes == 0) return true;
  bool charged = false;
  if (!kelo::ObjectHoldsStorage(this, bytes, 1, ("texture '" + name + "'").c_str(), &charged)) {
    storageRefused = true;
    return false;
  }
  storageBytes = bytes;
  madeForItems |= charged;
  return true;
}

// Charges the levels below the first, a single time. A 4x2 texture adds 2x1 and 1x1, so 3 texels
// or 12 bytes. A refusal is not remembered here, so another call asks again.
bool GLTexture::MipChainFits() {
  if (mipChainHeld) return true;
  // Mip chains are made of 8-bit RGBA levels.
  uint64_t below = 0;
  for (int w = width, h = height; w > 1 || h > 1;) {
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    below += uint64_t(w) * uint64_t(h) * 4;
  }
  // Passes the new total and not the increase.
  if (!kelo::ObjectStorageGrows(this, storageBytes + below, ("texture '" + name + "'").c_str())) return false;
  storageBytes += below;
  mipChainHeld = true;
  return true;
}

// Fills the CPU side from the zip entry or, without a zip, with zeros. It runs at construction and
// again from Create when the data is gone, and does nothing once storage was refused.
void GLTexture::prepareImageBuffer() {
  if (storageRefused) return;
  if (!zip) {
    // A memory texture whose pixels were uploaded comes back blank at its size and type.
    pixels = ZeroBuffer(width, height, channels, floatKind);
    return;
  }
  zipWrapper view;
  VKAI_StackTimeProfileStart("timer_zip_readall");
  zip->ReadAll(name, view);
  VKAI_StackTimeProfileStop("timer_zip_readall");
  if (view.size() == 0 || !view.Data()) return;

  // Decoded again after its GL texture went, it holds what it held.
  const bool held = storageBytes != 0;
  const PicFormat kind = getPicFormat(view.Data(), view.size());
  if (kind == PIC_FORMAT_KTX || kind == PIC_FORMAT_DDS) {
    image.reset(LoadKTXDDS(kind, view, quality));
    if (!image) {
      // Logged for a failed decode; a refused charge drops the image in the next branch without
      // this message.
      KLOG_UNGATED(3, "failed to load texture: {}", name);
    } else if (!held && !TakeStorage(image->storage.KeptBytes())) {
      image.reset();
    } else {
      width = image->storage.extent.x;
      height = image->storage.extent.y;
    }
    return;
  }
  // Charged from the picture's header, before its pixels are decoded.
  if (!held && !TakeStorage(imgTool::PictureTextureBytes(view.Data(), view.size(), quality))) return;
  imgTool::CPNGImage decoded = LoadPNG(kind, view, quality);
  if (decoded.data) {
    // The aliasing constructor shares ownership with the decoder's buffer, so the pixels are
    // neither copied nor freed early.
    pixels = std::shared_ptr<uint8_t>(decoded.data, decoded.data.get());
    width = decoded.width;
    height = decoded.height;
  } else if (decoded.animation) {
    // The animation is a raw pointer, so an earlier one has to be deleted before it is
    // overwritten.
    if (animation) WebpAnimDelete(animation);
    animation = decoded.animation;
    width = decoded.width;
    height = decoded.height;
  } else {
    KLOG_UNGATED(3, "failed to load texture: {}", name);
  }
}

// The nearest flag matters just when the texture is made; an existing one keeps its filter.
uint32_t GLTexture::GetTexture(int frame, bool nearest) { return tex != 0 ? Update(frame) : Create(frame, nearest); }

uint32_t GLTexture::Update(int frame) {
  // Replaced pixels go before the animation. They are dropped afterwards even when the channel
  // count has no format and nothing was uploaded.
  if (dirty && pixels) {
    const GLenum format = PixelFormatFor(channels);
    if (format != 0) {
      // The texture's own pixel type: float textures take float updates.
      const Layout layout = LayoutFor(channels, floatKind);
      glBindTexture(GL_TEXTURE_2D, tex);
      UnpackAlignment unpack;
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, layout.type, pixels.get());
      // Worked out again because the new pixels may have a different alpha.
      opaque = AllOpaque(pixels.get(), width, height, channels, floatKind);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    pixels.reset();
    dirty = false;
    return tex;
  }
  if (animation && frame != currentFrame) {
    if (const uint8_t* data = WebpAnimGetFrameData(animation, frame)) {
      glBindTexture(GL_TEXTURE_2D, tex);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
      // A chain refused when the texture was made is not asked for again at every frame.
      if (mipChainHeld) MipStep();
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Set even when the frame gave no data, so a bad frame is not asked for again until another
    // number comes.
    currentFrame = frame;
  }
  return tex;
}

uint32_t GLTexture::Create(int frame, bool nearest) {
  // After releaseGL the CPU data is usually gone as well, so it is prepared again here.
  if (!image && !pixels && !animation) prepareImageBuffer();
  opaque = false;
  if (image) {
    createCompressTexture();
    image.reset();
  } else {
    void* data = pixels.get();
    if (!data && animation) {
      data = WebpAnimGetFrameData(animation, frame);
      // Remembered so that an Update for the same frame does not upload it a second time.
      currentFrame = frame;
    }
    if (data) {
      const Layout layout = LayoutFor(channels, floatKind);
      // The charge is tested last, so layouts other than 8-bit RGBA, or textures without mipmaps,
      // take no extra storage.
      const bool mipRow = layout.internalFormat == GL_RGBA && mipmap != 0 && MipChainFits();
      // One- and three-channel and float textures stay at nearest whatever the caller asks. With
      // mip levels, 256x128 gets trilinear filtering and 300x200 plain linear; without them the
      // nearest flag decides.
      int filter = GL_NEAREST;
      if (layout.internalFormat == GL_RGBA) {
        if (!mipRow) {
          filter = nearest ? GL_NEAREST : GL_LINEAR;
        } else {
          filter = isPowerOfTwo(width) && isPowerOfTwo(height) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        }
      }
      const GLint wrap = WrapFor(wrapMode);
      tex = glCreateTexture(layout.internalFormat, width, height, filter, wrap, wrap, data);
      // Tested for still pixels alone; an animation stays non-opaque, since one frame says nothing
      // about the next.
      opaque = tex != 0 && data == pixels.get() && AllOpaque(pixels.get(), width, height, channels, floatKind);
      if (mipRow && tex != 0) {
        glBindTexture(GL_TEXTURE_2D, tex);
        MipStep();
        glBindTexture(GL_TEXTURE_2D, 0);
      }
      pixels.reset();
    }
  }
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGD(LOG_MODULE_PIPE, "error!!!! -------------------- {}", err);
  KLOGD(LOG_MODULE_PIPE, "Update GLTexture:{}, name = {}", tex, name);
  if (madeForItems && tex != 0) kelo::NameMadeObject(this, tex);
  return tex;
}

// Works on whatever is bound to GL_TEXTURE_2D, so callers bind the texture first. After the first
// charge MipChainFits returns at once.
void GLTexture::MipStep() {
  if (mipmap <= 0 || !MipChainFits()) return;
  if (mipLevelCount > 0 && width > 0 && height > 0) {
    // The shorter side limits the levels: 256x100 gives floor(log2(100)) = 6, so with base level 0
    // and 4 levels the maximum is min(3, 6) = 3. Both limits must be set before glGenerateMipmap,
    // which fills the levels between them.
    const int top = static_cast<int>(std::floor(std::log2(static_cast<double>(std::min(width, height)))));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(mipBaseLevel, top));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::min(mipBaseLevel + mipLevelCount - 1, top));
  }
  glGenerateMipmap(GL_TEXTURE_2D);
}

void GLTexture::GenerateMipmap() { MipStep(); }

// Keeps a share of the buffer and uploads it at the next GetTexture; a second call before that
// replaces the first. No size is passed, so the buffer must match the texture's width, height,
// channels and pixel type.
void GLTexture::updateTex(std::shared_ptr<uint8_t>& newPixels) {
  pixels = newPixels;
  dirty = true;
}

void GLTexture::SetFPS(int fps) {
  if (animation) WebpAnimSetFPS(animation, fps);
}

// A still picture counts as one frame.
int GLTexture::GetFrameCount() const { return animation ? WebpAnimGetFrameCount(animation) : 1; }

void GLTexture::releaseGL() {
  if (tex == 0) return;
  if (lazy) {
    // Under a safe release the context is gone: a queued name would later delete whatever
    // object reuses it in the next context, so it is forgotten instead.
    if (!IS_SAFE_RELEASE) {
      KLOGD(LOG_MODULE_PIPE, "{} add tex:{} to g_gl_pending_discard_texture_obj", "releaseGL", tex);
      kelo::QueueGLDelete(kelo::GLObjectKind::kTexture, tex);
    }
  } else if (!IS_SAFE_RELEASE) {
    // Deletes at once, so the context that owns the texture must be current.
    glDeleteTextures(1, &tex);
    KLOGD(LOG_MODULE_PIPE, "{}: gldeleteTextures {} w:{} h:{} name:{}", "releaseGL", tex, width, height, name);
  }
  // Reports that this object has no GL name any more; the last argument is true when the old one
  // was queued for deletion.
  if (madeForItems) kelo::NameMadeObject(this, 0, lazy && !IS_SAFE_RELEASE);
  // Makes a second release do nothing and lets GetTexture create the texture again.
  tex = 0;
}
