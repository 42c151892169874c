// InputProcess: the host's frame into the raw input texture and the CPU image description.
#include "core/frame/frame_input.h"

#include <array>
#include <cmath>

#include "core/frame/frame_flags.h"
#include "core/frame/frame_io_checks.h"
#include "core/frame/frame_output.h"
#include "core/frame/frame_transform.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/frame/yuv420.h"
#include "utils/log.h"

namespace {

KeloContext& C() { return g_context; }

void Describe1(uint8_t* plane, int stride, int width, int height, int format) {
  KeloContext& c = C();
  c.m_ai_planes = {plane, nullptr, nullptr};
  c.m_ai_strides = {stride, 0, 0};
  c.m_ai_width = width;
  c.m_ai_height = height;
  c.m_ai_planar = 0;
  c.m_ai_format = format;
}

void Describe2(uint8_t* y, int y_stride, uint8_t* uv, int uv_stride, int width, int height, int format) {
  KeloContext& c = C();
  c.m_ai_planes = {y, uv, nullptr};
  c.m_ai_strides = {y_stride, uv_stride, 0};
  c.m_ai_width = width;
  c.m_ai_height = height;
  c.m_ai_planar = 1;
  c.m_ai_format = format;
}

// Contiguous I420: V directly behind the whole U plane.
void DescribeI420(uint8_t* data, int width, int height) {
  KeloContext& c = C();
  const int half = (width + 1) / 2;
  uint8_t* u = data + static_cast<size_t>(width) * height;
  uint8_t* v = u + static_cast<size_t>(half) * ((height + 1) / 2);
  c.m_ai_planes = {data, u, v};
  c.m_ai_strides = {width, half, half};
  c.m_ai_width = width;
  c.m_ai_height = height;
  c.m_ai_planar = 1;
  c.m_ai_format = AI_IMAGE_I420;
}

void SetRaw(uint32_t texture, bool external) {
  C().m_texid_raw_input = texture;
  C().m_texid_raw_input_is_external = external;
}

void MarkApplied() { C().m_tex_mat.flag = 1; }

std::shared_ptr<GLRenderTarget> BindInternal() {
  KeloContext& c = C();
  std::shared_ptr<GLRenderTarget> internal = c.SetInternalInputContext(c.g_image_w, c.g_image_h);
  if (!internal) return nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, internal->getFBO());
  GLRenderTarget::updateCurRtt(internal->getFBO());
  glViewport(0, 0, c.g_image_w, c.g_image_h);
  return internal;
}

void ClearAll() {
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The texture through the texture matrix into the internal target, which becomes the raw input.
bool CopyThroughTextureMatrix(uint32_t texture, bool external, int swap) {
  std::shared_ptr<GLRenderTarget> internal = BindInternal();
  if (!internal) return false;
  ClearAll();
  C().CopyTex(texture, external ? 1 : 0, 0, swap, C().m_tex_mat);
  RestoreHostFramebuffer();
  SetRaw(internal->getTex(), false);
  MarkApplied();
  return true;
}

bool InputBGRA(uint8_t* data, int width, int height, bool prepare) {
  Describe1(data, 4 * width, width, height, AI_IMAGE_BGRA);
  if (!prepare) return true;
  const uint32_t upload = UpdateTextureRGBA(data, width, height);
  return upload != 0 && CopyThroughTextureMatrix(upload, false, 1);
}

bool InputTexture(const uint32_t* name, bool external) {
  KeloContext& c = C();
  std::shared_ptr<GLRenderTarget> internal = BindInternal();
  if (!internal) return false;
  SetRaw(*name, external);
  c.CopyTex(*name, external ? 1 : 0, 0, 0, c.m_tex_mat);
  const size_t pixels = static_cast<size_t>(c.g_image_w) * c.g_image_h;
  if (c.m_ai_readback.size() < pixels) c.m_ai_readback.resize(pixels);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, c.g_image_w, c.g_image_h, GL_RGBA, GL_UNSIGNED_BYTE, c.m_ai_readback.data());
  ++kelo::FramePassCounts().readbacks;
  Describe1(reinterpret_cast<uint8_t*>(c.m_ai_readback.data()), 4 * c.g_image_w, c.g_image_w, c.g_image_h,
            AI_IMAGE_RGBA);
  MarkApplied();
  return true;
}

bool Input420(uint8_t* y, int y_stride, uint8_t* uv, int uv_stride, int width, int height, int mode, bool prepare) {
  if (!prepare) return true;
  const uint32_t raw = RenderFrom420(y, y_stride, width, height, uv, uv_stride, mode);
  if (raw == 0) return false;
  SetRaw(raw, false);
  MarkApplied();
  return true;
}

void InputPixelBuffer(const PixelBufferFrame& f, int width, int height) {
  KeloContext& c = C();
  const int chroma = (width + 1) & ~1;
  uint8_t* uv = f.data + static_cast<size_t>(width) * height;
  if (f.flags & PIXEL_BUFFER_DATA_I420)
    DescribeI420(f.data, width, height);
  else if (f.flags & PIXEL_BUFFER_DATA_RGBA)
    Describe1(f.data, 4 * width, width, height, AI_IMAGE_RGBA);
  else
    Describe2(f.data, width, uv, chroma, width, height,
              (f.flags & PIXEL_BUFFER_DATA_NV12) ? AI_IMAGE_NV12 : AI_IMAGE_NV21);
  c.m_ai_input_flags = static_cast<int>(f.flags);
  SetRaw(f.texture, (f.flags & PIXEL_BUFFER_TEXTURE_EXTERNAL) != 0);
}

void InputTextureAndBuffer(const TextureAndBufferFrame& f, int width, int height) {
  if (f.is_yuv)
    Describe2(f.y, f.y_stride, f.uv, f.uv_stride, width, height, AI_IMAGE_NV12);
  else
    Describe1(f.bgra, f.bgra_stride, width, height, AI_IMAGE_BGRA);
  SetRaw(f.texture, false);
}

void InputAvatarInfo(const AvatarInfoFrame& f) {
  KeloContext& c = C();
  AvatarInfoInput& info = c.m_avatar_info;
  info = AvatarInfoInput{};
  if (f.p_translation && f.p_rotation && f.p_expression && f.pupil_pos) {
    std::copy(f.p_translation, f.p_translation + 3, info.translation);
    std::copy(f.p_rotation, f.p_rotation + 4, info.rotation);
    std::copy(f.p_expression, f.p_expression + 46, info.expression);
    std::copy(f.pupil_pos, f.pupil_pos + 2, info.pupil_pos);
    info.is_valid = f.is_valid;
  } else if (f.is_valid) {
    KLOGE(LOG_MODULE_PIPE, "InputProcess: avatar information with a null pointer, not used");
  }
  c.m_rotation_mode = f.rotation_mode ? static_cast<int>(*f.rotation_mode) : 0;
  if (c.m_frame_flags != 0) c.m_frame_flags |= kelo::kFrameAvatarInfo;
}

// The format's branch, for an input InputReadable took; false when GL could not convert it.
bool ConvertInput(int in_format, void* in_ptr, int width, int height, bool prepare) {
  auto* bytes = static_cast<uint8_t*>(in_ptr);
  switch (in_format) {
    case FRAME_FORMAT_NONE:
    case FRAME_FORMAT_AVATAR_INFO:
      if (in_format == FRAME_FORMAT_AVATAR_INFO) InputAvatarInfo(*static_cast<const AvatarInfoFrame*>(in_ptr));
      return true;
    case FRAME_FORMAT_BGRA_BUFFER:
      return InputBGRA(bytes, width, height, prepare);
    case FRAME_FORMAT_RGBA_BUFFER: {
      Describe1(bytes, 4 * width, width, height, AI_IMAGE_RGBA);
      if (!prepare) return true;
      const uint32_t upload = UpdateTextureRGBA(bytes, width, height);
      if (upload == 0) return false;
      SetRaw(upload, false);
      return true;
    }
    case FRAME_FORMAT_TEXTURE:
    case FRAME_FORMAT_EXTERNAL_TEXTURE:
      return InputTexture(static_cast<const uint32_t*>(in_ptr), in_format == FRAME_FORMAT_EXTERNAL_TEXTURE);
    case FRAME_FORMAT_NV21_BUFFER:
    case FRAME_FORMAT_I420_BUFFER: {
      uint8_t* chroma = bytes + static_cast<size_t>(width) * height;
      const int chromaStride = (width + 1) & ~1;
      if (in_format == FRAME_FORMAT_NV21_BUFFER)
        Describe2(bytes, width, chroma, chromaStride, width, height, AI_IMAGE_NV21);
      else
        DescribeI420(bytes, width, height);
      return Input420(bytes, width, chroma, chromaStride, width, height, in_format == FRAME_FORMAT_NV21_BUFFER ? 0 : 2,
                      prepare);
    }
    case FRAME_FORMAT_NV12_PLANES: {
      const auto& f = *static_cast<const NV12PlanesFrame*>(in_ptr);
      Describe2(f.y, f.y_stride, f.uv, f.uv_stride, width, height, AI_IMAGE_NV12);
      return Input420(f.y, f.y_stride, f.uv, f.uv_stride, width, height, 1, prepare);
    }
    case FRAME_FORMAT_PIXEL_BUFFER:
      InputPixelBuffer(*static_cast<const PixelBufferFrame*>(in_ptr), width, height);
      return true;
    case FRAME_FORMAT_TEXTURE_AND_BUFFER:
      InputTextureAndBuffer(*static_cast<const TextureAndBufferFrame*>(in_ptr), width, height);
      return true;
    default:  // 3, 5, 10 and 11 are no input formats: nothing is read
      return true;
  }
}

// Formats 3, 5, 10, 11, 12 and 14 bring no image: the stages after the branch leave the raw
// input texture alone rather than redraw whatever an earlier frame left there.
bool HasImage(int in_format) {
  switch (in_format) {
    case FRAME_FORMAT_HOST_FRAMEBUFFER: case 5: case FRAME_FORMAT_HOST_RENDER_TARGET: case 11:
    case FRAME_FORMAT_AVATAR_INFO: case FRAME_FORMAT_NONE:
      return false;
    default:
      return true;
  }
}

void WriteDetectorImage() {
  KeloContext& c = C();
  TDetectorInputImage& image = *c.GetTDetecInputImage();
  image = TDetectorInputImage{};
  image.format = c.m_ai_format;
  image.width = c.m_ai_width;
  image.height = c.m_ai_height;
  if (c.m_ai_format == AI_IMAGE_I420) {
    image.planar = {c.m_ai_planes[0], c.m_ai_planes[1], c.m_ai_planes[2],
                    c.m_ai_strides[0], c.m_ai_strides[1], c.m_ai_strides[2]};
  } else if (c.m_ai_planar) {
    image.semi = {c.m_ai_planes[0], c.m_ai_planes[1], c.m_ai_strides[0], c.m_ai_strides[1]};
  } else {
    image.packed = {c.m_ai_planes[0], c.m_ai_strides[0]};
  }
}

// False when a conversion found no target to draw into (the GL layer logs why): the raw input
// would then be the packed or unturned texture.
bool TextureStage(int in_format, void* in_ptr, int width, int height, bool apply_texture_matrix) {
  KeloContext& c = C();
  if (in_format == FRAME_FORMAT_PIXEL_BUFFER) {
    const auto& f = *static_cast<const PixelBufferFrame*>(in_ptr);
    constexpr uint32_t kPacked = PIXEL_BUFFER_TEXTURE_NV21 | PIXEL_BUFFER_TEXTURE_I420 | PIXEL_BUFFER_TEXTURE_NV12;
    if (f.texture != 0 && (f.flags & kPacked)) {
      const int mode = (f.flags & PIXEL_BUFFER_TEXTURE_NV21) ? 0 : (f.flags & PIXEL_BUFFER_TEXTURE_NV12) ? 1 : 2;
      const uint32_t raw = c.RenderFrom420Texture(f.texture, width, height, mode);
      if (raw == 0) return false;
      SetRaw(raw, false);
      MarkApplied();
    }
  }
  if (!apply_texture_matrix) return true;
  if (c.m_texid_raw_input_is_external && c.m_texid_raw_input != 0)
    return CopyThroughTextureMatrix(c.m_texid_raw_input, true, 0);
  if (c.m_tex_mat.enabled && !c.m_tex_mat.flag) return CopyThroughTextureMatrix(c.m_texid_raw_input, false, 0);
  return true;
}

// With the multi-buffer switch on the frame renders the previous call's input; false when the
// ring's targets cannot be had (the GL layer logs why).
bool RingStage() {
  static const auto& kSlots = *new std::array<std::string, 2>{"g_rtt_async_context_0", "g_rtt_async_context_1"};
  KeloContext& c = C();
  c.SetASYNCPipeLineContext(c.g_image_w, c.g_image_h, 2);
  const int current = c.m_async_index;
  int next = (current + 1) % 2;
  if (c.m_input_reset) {
    next = current;
    c.m_input_reset = false;
  }
  std::shared_ptr<GLRenderTarget> slot = c.QueryRtt(kSlots[current]);
  std::shared_ptr<GLRenderTarget> shown = c.QueryRtt(kSlots[next]);
  if (!slot || !shown) return false;
  if (c.m_texid_raw_input != slot->getTex()) {
    glBindFramebuffer(GL_FRAMEBUFFER, slot->getFBO());
    GLRenderTarget::updateCurRtt(slot->getFBO());
    glViewport(0, 0, c.g_image_w, c.g_image_h);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    c.CopyTex(c.m_texid_raw_input, c.m_texid_raw_input_is_external ? 1 : 0, 0, 0);
    RestoreHostFramebuffer();
  }
  SetRaw(shown->getTex(), false);
  c.m_async_index = (current + 1) % 2;
  return true;
}

}  // namespace

void RestoreHostFramebuffer() {
  KeloContext& c = C();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(c.m_host_fbo));
  GLRenderTarget::updateCurRtt(static_cast<unsigned>(c.m_host_fbo));
  glViewport(c.m_host_viewport[0], c.m_host_viewport[1], c.m_host_viewport[2], c.m_host_viewport[3]);
}

KELO_API bool InputProcess(int in_format, void* in_ptr, int out_format, void* out_ptr, int width, int height,
                           bool prepare_texture, bool apply_texture_matrix) {
  KeloContext& c = C();
  c.m_is_bgra = 0;
  c.ClearAIPTR();
  c.m_tex_mat.flag = 0;
  kelo::DropPendingRawInput();
  KLOGD(LOG_MODULE_PIPE, "InputProcess in_format:{} out_format:{} buf_w:{} buf_h:{}", in_format, out_format, width,
        height);
  const bool drawsInput = prepare_texture || in_format == FRAME_FORMAT_TEXTURE ||
                          in_format == FRAME_FORMAT_EXTERNAL_TEXTURE;
  if (drawsInput && (c.g_image_w <= 0 || c.g_image_h <= 0) && in_ptr && in_format != FRAME_FORMAT_AVATAR_INFO &&
      in_format != FRAME_FORMAT_NONE) {
    KLOGE(LOG_MODULE_PIPE, "InputProcess: working size {}x{} not set", c.g_image_w, c.g_image_h);
    WriteDetectorImage();
    return false;
  }
  const bool readable = kelo::InputReadable("InputProcess", in_format, in_ptr, width, height);
  // The format's side of the input states, as the frame's working size already has them.
  if (readable) SyncInputMatrices(in_format);
  if (!readable || !ConvertInput(in_format, in_ptr, width, height, prepare_texture)) {
    c.ClearAIPTR();
    WriteDetectorImage();
    return false;
  }
  WriteDetectorImage();
  PrepareHostOutputBeforeTexture(out_format, out_ptr);
  if (HasImage(in_format)) {
    if (prepare_texture && !TextureStage(in_format, in_ptr, width, height, apply_texture_matrix)) return false;
    if (c.m_use_multibuffer && !RingStage()) return false;
  }
  if (out_format == FRAME_FORMAT_HOST_FRAMEBUFFER)
    PrepareHostFramebuffer(out_ptr, width, height);
  else
    c.m_ar_rotation = 0;
  return true;
}
