// Pixel files of owning render targets: the raw colour read-back, bottom row first, no header.
#include <cstdio>
#include <memory>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "utils/log.h"

namespace {

// bpp is bytes per pixel and must equal the components of format times the size of type, as for
// GL_RGB16F with 3 x 2 = 6. Buffers are sized by bpp but GL fills them by format and type, so a
// row with too small a bpp would overrun the buffer.
struct PixelTransfer {
  GLenum createdFormat;
  int bpp;
  GLenum format;
  GLenum type;
};

// Sized formats read back through their matching unsized pair; anything else as RGBA8.
constexpr PixelTransfer kTransfers[] = {
    {GL_RED, 1, GL_RED, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_RGB, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB8, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_BGRA, 4, GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_RGB16F, 6, GL_RGB, GL_HALF_FLOAT},
    {GL_RGBA16F, 8, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGB32F, 12, GL_RGB, GL_FLOAT},
    {GL_RGBA32F, 16, GL_RGBA, GL_FLOAT},
};
// Also the regular row for GL_RGBA8, which has none in the table.
constexpr PixelTransfer kDefaultTransfer = {GL_RGBA8, 4, GL_RGBA, GL_UNSIGNED_BYTE};

const PixelTransfer& TransferFor(int createdFormat) {
  for (const PixelTransfer& row : kTransfers) {
    if (row.createdFormat == static_cast<GLenum>(createdFormat)) return row;
  }
  return kDefaultTransfer;
}

// Byte count of a file for this target; -1 when the size cannot be held (negative sizes, or
// 2^31 bytes and more).
int64_t FileBytes(int width, int height, int bpp) {
  if (width < 0 || height < 0) return -1;
  // Widening the first factor makes the whole product 64-bit: 32768 x 32768 x 4 is 2^32, which int
  // would overflow and which gives -1 here. A side of 0 gives 0 bytes, which is accepted.
  const int64_t bytes = int64_t{width} * height * bpp;
  return bytes < (int64_t{1} << 31) ? bytes : -1;
}

// Closes the file on early returns. unique_ptr skips the deleter for null, so a failed fopen needs
// no special case.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Pixel rows of every width are tightly packed in the file.
class AlignmentScope {
 public:
  explicit AlignmentScope(GLenum which) : which_(which) {
    glGetIntegerv(which_, &saved_);
    // Under the GL default of 4, a row of five GL_RGB pixels takes 16 bytes instead of 15, so the
    // transfer would run past a buffer sized by FileBytes.
    glPixelStorei(which_, 1);
  }
  ~AlignmentScope() { glPixelStorei(which_, saved_); }
  AlignmentScope(const AlignmentScope&) = delete;
  AlignmentScope& operator=(const AlignmentScope&) = delete;

 private:
  GLenum which_;
  GLint saved_ = 4;
};

}  // namespace

bool GLRenderTargetInner::SaveToPath(std::string path) {
  if (released || !cache) {
    KLOGD(LOG_MODULE_PIPE, "SaveToPath is rtt empty! path:{}", path);
    return false;
  }
  KLOGD(LOG_MODULE_PIPE, "SaveToPath :{}", path);
  const int created = cache->createdFormat;
  KLOGD(LOG_MODULE_PIPE, "format :{}", created);
  const PixelTransfer& transfer = TransferFor(created);
  KLOG_UNGATED(1, "SaveToPath bbp:{}", transfer.bpp);
  const int64_t bytes = FileBytes(width, height, transfer.bpp);
  if (bytes < 0) {
    KLOGE(LOG_MODULE_PIPE, "SaveToPath: size {}x{} cannot be saved, path:{}", width, height, path);
    return false;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes), 0);
  // glReadPixels reads the bound framebuffer. It stays bound after the save, while CurRtt does not
  // change.
  bindonly();
  glGetError();
  {
    AlignmentScope pack(GL_PACK_ALIGNMENT);
    glReadPixels(0, 0, width, height, transfer.format, transfer.type, buffer.data());
  }
  // A multisampled target ends here, because glReadPixels refuses to read a multisampled
  // framebuffer.
  if (GLenum err = glGetError(); err != GL_NO_ERROR) {
    KLOGE(LOG_MODULE_PIPE, "SaveToPath: read back failed, glerror:{} path:{}", err, path);
    return false;
  }
  // Opened after the read-back has succeeded, since mode wb empties an existing file at once.
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    KLOGE(LOG_MODULE_PIPE, "can't open file:{}", path);
    return false;
  }
  const bool written = buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), file.get()) == buffer.size();
  // Buffered bytes may reach the disk only at this point, so a full disk can show up here rather
  // than in fwrite. release() gives up the handle first, so the File does not close it a second
  // time.
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    KLOGE(LOG_MODULE_PIPE, "SaveToPath: write failed, path:{}", path);
    return false;
  }
  KLOGD(LOG_MODULE_PIPE, "write texture to cache:{}", path);
  return true;
}

bool GLRenderTargetInner::LoadFromPath(std::string path) {
  // released is not tested, unlike in SaveToPath: size and createdFormat outlive
  // ReleaseGLResource, so a released target can be rebuilt from its file.
  if (!cache) return false;
  const int created = cache->createdFormat;
  const PixelTransfer& transfer = TransferFor(created);
  KLOG_UNGATED(1, "LoadFromPath bbp:{}", transfer.bpp);
  const int64_t bytes = FileBytes(width, height, transfer.bpp);
  if (bytes < 0) {
    KLOGE(LOG_MODULE_PIPE, "LoadFromPath: size {}x{} cannot be loaded, path:{}", width, height, path);
    return false;
  }
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    KLOGE(LOG_MODULE_PIPE, "can't open file:{}", path);
    return false;
  }
  // A file shorter than the target is refused whole, so the target never shows made-up bytes.
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
  const size_t got = buffer.empty() ? 0 : std::fread(buffer.data(), 1, buffer.size(), file.get());
  // The whole file is read and checked before the cache is touched, so a missing or short file
  // leaves the target as it was.
  file.reset();
  if (got != buffer.size()) {
    KLOGE(LOG_MODULE_PIPE, "LoadFromPath: file holds {} of {} bytes, path:{}", got, bytes, path);
    return false;
  }

  // Flags 0 ask for a single-sampled colour texture, which the upload below needs. A target that
  // had depth or several samples therefore comes back without them.
  cache->CreateRTT2(created == GL_RGBA8 ? GL_RGBA : created, width, height, 0);
  width = cache->width;
  height = cache->height;
  samples = cache->samples;
  is_multisampleEXT = cache->is_multisampleEXT;
  const cacheInfo* entry = cache->getCurrentCache();
  fbo = entry->fbo;
  tex = entry->tex;
  texDepth = entry->texDepth;
  rboDepth = entry->rbo;

  glBindTexture(GL_TEXTURE_2D, tex);
  {
    AlignmentScope unpack(GL_UNPACK_ALIGNMENT);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, transfer.format, transfer.type, buffer.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  KLOGD(LOG_MODULE_PIPE, "read texture from cache:{}", path);
  released = false;
  return true;
}
