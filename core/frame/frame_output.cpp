// OutputProcess: the main frame target delivered in the host's output format, the output
// preparation that input conversion runs for formats 3 and 10, and the host's pixel-pack buffer.
#include <algorithm>
#include <cstring>

#include "core/frame/frame_input.h"
#include "core/frame/frame_io_checks.h"
#include "core/frame/frame_output.h"
#include "core/frame/frame_transform.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/frame/yuv420.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/hmath.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

const std::string& kMainTarget = kelo::KeptText("g_rtt_context");
const std::string& kSpecifiedTarget = kelo::KeptText("g_specified_rtt_context");
const std::string& kInternal2 = kelo::KeptText("g_rtt_context_internal2");
const std::string& kAsyncTarget = kelo::KeptText("g_async_rtt_context");

// The host's pixel-pack buffer while a frame call runs; -1 outside one.
GLint g_call_pack_buffer = -1;

GLuint BoundPackBuffer() {
  GLint bound = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
  return GLuint(bound);
}

KeloContext& C() { return g_context; }

bool Refuse(const char* why, int format) {
  KLOGE(LOG_MODULE_PIPE, "OutputProcess: {} (out_format {})", why, format);
  return false;
}

void BindTarget(const GLRenderTarget& target) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.getFBO());
  GLRenderTarget::updateCurRtt(target.getFBO());
}

// The frame through an orientation into "g_rtt_context_internal2", which stays bound; null when GL
// cannot hold the size.
std::shared_ptr<GLRenderTarget> CopyIntoInternal2(uint32_t texture, int w, int h, int swap, const mat_s& state) {
  std::shared_ptr<GLRenderTarget> internal2 = C().CheckAndCreateRTT(kInternal2, w, h, RTT_FLAG_DEPTH, 0, false, GL_RGBA8);
  if (!internal2) return nullptr;
  BindTarget(*internal2);
  glViewport(0, 0, w, h);
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  C().CopyTex(texture, 0, 0, swap, state);
  return internal2;
}

const mat_s& OutputOrDefault() { return C().m_out_mat.enabled ? C().m_out_mat : DefaultOutputOrientation(); }

// Host memory from the bound framebuffer: directly, or through the pixel-pack pair, which
// hands out the previous call's pixels once it has been filled.
void ReadBack(void* out, int w, int h) {
  KeloContext& c = C();
  ++kelo::FramePassCounts().readbacks;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (!(kelo::IS_SUPPORT_PBO && kelo::USE_PBO)) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return;
  }
  const auto size = static_cast<int>(GLBuffer::computeDataSize(GL_RGBA, GL_UNSIGNED_BYTE, w, h, 1));
  c.create_bgra_buffer_pbo(size);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, c.get_bgra_buffer_pbo(true));
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // A pair no read has filled yet would hand out undefined bytes: the first frame waits for its own.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, c.get_bgra_buffer_pbo(!c.m_pbo_filled));
  if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
    std::memcpy(out, mapped, static_cast<size_t>(w) * h * 4);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  } else {
    KLOGE(LOG_MODULE_PIPE, "OutputProcess: pixel-pack buffer not mapped");
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  c.m_pbo_filled = true;
  c.swap_bgra_buffer_pbo();
}

// Reads into the host's pixel-pack buffer at offset 0 (the frame call checked that it holds the
// read), then gives the library's binding back.
void ReadIntoHostPack(int w, int h) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, kelo::HostPackBuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  ++kelo::FramePassCounts().readbacks;
}

void HostFramebufferOutputStage(void* out_ptr, int width, int height, const GLRenderTarget& target) {
  KeloContext& c = C();
  const int mode = c.m_output_kind;
  const mat_s& out = c.m_out_mat;
  switch (mode) {
    case HOST_OUTPUT_RGBA_PACK:
      CopyIntoInternal2(target.getTex(), width, height, 0, OutputOrDefault());
      ReadIntoHostPack(width, height);
      break;
    case HOST_OUTPUT_TEXTURE:
      if (!out.enabled) {
        *static_cast<uint32_t*>(out_ptr) = target.getTex();
      } else {
        *static_cast<uint32_t*>(out_ptr) = CopyIntoInternal2(target.getTex(), width, height, 1, out)->getTex();
      }
      break;
    case HOST_OUTPUT_NV21_PACK:
    case HOST_OUTPUT_NV12_PACK:
      c.RenderTo420(target.getTex(), width, height, mode == HOST_OUTPUT_NV12_PACK ? 1 : 0);
      ReadIntoHostPack((width + 3) / 4, height + (height + 1) / 2);
      break;
    case HOST_OUTPUT_RGBA_READ_FRAMEBUFFER:
      if (!out.enabled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.getFBO());
      } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, CopyIntoInternal2(target.getTex(), width, height, 0, out)->getFBO());
      }
      ReadIntoHostPack(width, height);
      break;
    default:
      break;
  }
  if (mode == HOST_OUTPUT_DIRECT) return;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(c.m_host_fbo));
  GLRenderTarget::updateCurRtt(static_cast<unsigned>(c.m_host_fbo));
  glViewport(c.m_output_viewport[0], c.m_output_viewport[1], c.m_output_viewport[2], c.m_output_viewport[3]);
  c.CopyTex(target.getTex(), 0, !out.enabled && c.m_ar_flag_bit ? 8 : 0, 0, out);
}

// Drops registry entries that lead to target.
void Unregister(GLRenderTarget* target) {
  for (auto* registry : {&C().m_rtt_by_fbo, &C().m_rtt_by_tex}) {
    for (auto it = registry->begin(); it != registry->end();) {
      it = it->second == target ? registry->erase(it) : std::next(it);
    }
  }
}

}  // namespace

void PrepareHostOutputBeforeTexture(int out_format, void* out_ptr) {
  KeloContext& c = C();
  c.m_output_kind = HOST_OUTPUT_DIRECT;
  std::shared_ptr<GLRenderTarget> main = c.QueryRtt(kMainTarget);
  const bool mainIsHost = main && dynamic_cast<GLRenderTargetOutter*>(main.get());
  if (out_format != FRAME_FORMAT_HOST_RENDER_TARGET) {
    // A host pair left registered by an earlier frame must not receive this frame.
    if (mainIsHost) {
      Unregister(main.get());
      c.m_rtts.erase(kMainTarget);
    }
    return;
  }
  if (!out_ptr) {
    Refuse("host render target record is null", out_format);
    return;
  }
  const auto& host = *static_cast<const HostRenderTargetOutput*>(out_ptr);
  const std::string& name = !c.m_tex_async && !c.m_out_mat.enabled ? kMainTarget : kSpecifiedTarget;
  std::shared_ptr<GLRenderTarget>& entry = c.m_rtts[name];
  // The wrapper of last frame is kept while the host hands the same pair.
  if (!entry || !dynamic_cast<GLRenderTargetOutter*>(entry.get()) || entry->fbo != host.framebuffer ||
      entry->tex != host.texture) {
    if (entry) Unregister(entry.get());
    entry.reset(GLRenderTargetFactory::CopyOutterRTT(static_cast<int>(host.framebuffer), c.g_image_w, c.g_image_h,
                                                     static_cast<int>(host.texture)));
    entry->SetName(name);
  }
  entry->width = c.g_image_w;
  entry->height = c.g_image_h;
  if (host.framebuffer != 0) c.m_rtt_by_fbo[host.framebuffer] = entry.get();
  if (host.texture != 0) c.m_rtt_by_tex[host.texture] = entry.get();
}

void PrepareHostFramebuffer(void* out_ptr, int width, int height) {
  KeloContext& c = C();
  RestoreHostFramebuffer();
  const auto* record = static_cast<const HostFramebufferOutput*>(out_ptr);
  int rotation = c.m_ar_rotation;
  if (record && record->rotation < 4)
    rotation = record->rotation;
  else if (VkAIWrapper::Instance().IsTrackDataValid() > 0)
    rotation = c.m_rotation_mode;
  c.m_ar_rotation = rotation;
  if (c.g_image_w <= 0 || c.g_image_h <= 0) return;
  const ARInfo info = HMath::getARInfo(c.g_image_w, c.g_image_h, rotation + c.m_ar_flags, false);
  const int rw = info.width, rh = info.height;
  const int vw = c.m_host_viewport[2], vh = c.m_host_viewport[3];
  const double s = std::min(double(vw) / rw, double(vh) / rh);
  const int fw = std::min(vw, static_cast<int>(rw * s + 0.5));
  if (width > 0 && height > 0) {
    const int fh = std::min(vh, static_cast<int>(rh * s + 0.5));
    glViewport((vw - fw) >> 1, (vh - fh) >> 1, fw, fh);
  }
  if (!record || !record->has_mode) return;
  c.m_output_kind = record->mode;
  if (c.m_output_kind == HOST_OUTPUT_DIRECT) return;
  glGetIntegerv(GL_VIEWPORT, c.m_output_viewport.data());
  std::shared_ptr<GLRenderTarget> main = c.SetRTTContext(rw, rh, 0, false);
  if (!main) return;
  BindTarget(*main);
  glViewport(0, 0, rw, rh);
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  c.m_ar_flag_bit = c.m_ar_flags & 8;
  c.m_ar_flags &= ~8;
}

KELO_API int OutputProcess(int out_format, void* out_ptr, int width, int height,
                           std::shared_ptr<GLRenderTarget> target) {
  KeloContext& c = C();
  KLOGD(LOG_MODULE_KELO, "{} begin", "OutputProcess");
  const mat_s& out = c.m_out_mat;
  const auto [ow, oh] = kelo::OutputSize(width, height);
  bool ok = true;
  const bool known = out_format == FRAME_FORMAT_BGRA_BUFFER || out_format == FRAME_FORMAT_TEXTURE ||
                     out_format == FRAME_FORMAT_NV21_BUFFER || out_format == FRAME_FORMAT_HOST_FRAMEBUFFER ||
                     out_format == FRAME_FORMAT_RGBA_BUFFER || out_format == FRAME_FORMAT_NV12_PLANES ||
                     out_format == FRAME_FORMAT_HOST_RENDER_TARGET || out_format == FRAME_FORMAT_I420_BUFFER;
  if (out_format == FRAME_FORMAT_NONE) {
    // No output asked for.
  } else if (!known) {
    KLOG_UNGATED(2, "OutputProcess: invaild output format: {}", out_format);
  } else if (!target) {
    ok = Refuse("no frame target", out_format);
  } else if (width <= 0 || height <= 0) {
    ok = Refuse("non-positive frame size", out_format);
  } else if (!kelo::OutputWritable("OutputProcess", out_format, out_ptr, width, height)) {
    ok = false;
  } else {
    const uint32_t tex = target->getTex();
    switch (out_format) {
      case FRAME_FORMAT_BGRA_BUFFER:
        ok = CopyIntoInternal2(tex, ow, oh, 1, OutputOrDefault()) != nullptr;
        if (ok) ReadBack(out_ptr, ow, oh);
        break;
      case FRAME_FORMAT_RGBA_BUFFER:
        if (!out.enabled && !c.m_tex_mat.enabled) {
          BindTarget(*target);
          ReadBack(out_ptr, width, height);
        } else {
          ok = CopyIntoInternal2(tex, ow, oh, 0, OutputOrDefault()) != nullptr;
          if (ok) ReadBack(out_ptr, ow, oh);
        }
        break;
      case FRAME_FORMAT_TEXTURE:
        if (!c.m_tex_async) {
          std::shared_ptr<GLRenderTarget> oriented = out.enabled ? CopyIntoInternal2(tex, ow, oh, 0, out) : nullptr;
          ok = !out.enabled || oriented;
          *static_cast<uint32_t*>(out_ptr) = oriented ? oriented->getTex() : ok ? tex : 0;
        } else {
          std::shared_ptr<GLRenderTarget> async = c.CheckAndCreateRTT(kAsyncTarget, ow, oh, 0, 0, false, GL_RGBA8);
          std::shared_ptr<GLRenderTarget> main = c.QueryRtt(kMainTarget);
          ok = async != nullptr;
          if (main && async) {
            BindTarget(*async);
            glViewport(0, 0, ow, oh);
            c.CopyTex(main->getTex(), 0, 0, 0, out);
            *static_cast<uint32_t*>(out_ptr) = async->getTex();
          }
        }
        break;
      case FRAME_FORMAT_NV21_BUFFER:
      case FRAME_FORMAT_I420_BUFFER: {
        auto* bytes = static_cast<unsigned char*>(out_ptr);
        ok = RenderTo420AndReadBack(tex, ow, oh, out_format == FRAME_FORMAT_NV21_BUFFER ? 0 : 2, bytes, ow,
                                    bytes + static_cast<size_t>(ow) * oh, (ow + 1) & ~1);
        break;
      }
      case FRAME_FORMAT_NV12_PLANES: {
        const auto& f = *static_cast<const NV12PlanesFrame*>(out_ptr);
        ok = RenderTo420AndReadBack(tex, ow, oh, 1, f.y, f.y_stride, f.uv, f.uv_stride);
        break;
      }
      case FRAME_FORMAT_HOST_RENDER_TARGET:
        if (out.enabled || c.m_tex_async) {
          std::shared_ptr<GLRenderTarget> specified = c.QueryRtt(kSpecifiedTarget);
          if (!specified) {
            ok = Refuse("no host render target registered", out_format);
            break;
          }
          const bool odd = out.rotation_mode % 2 != 0;
          glBindFramebuffer(GL_FRAMEBUFFER, specified->getFBO());
          GLRenderTarget::updateCurRtt(specified->getFBO());
          glViewport(0, 0, odd ? height : width, odd ? width : height);
          c.CopyTex(tex, 0, 0, 0, out);
        }
        break;
      case FRAME_FORMAT_HOST_FRAMEBUFFER:
        HostFramebufferOutputStage(out_ptr, width, height, *target);
        break;
      default:
        break;
    }
  }
  KLOGD(LOG_MODULE_KELO, "{} end", "OutputProcess");
  return ok ? 1 : 0;
}

namespace kelo {

HostPackBinding::HostPackBinding() { g_call_pack_buffer = GLint(BoundPackBuffer()); }
HostPackBinding::~HostPackBinding() { g_call_pack_buffer = -1; }

uint32_t HostPackBuffer() { return g_call_pack_buffer >= 0 ? uint32_t(g_call_pack_buffer) : BoundPackBuffer(); }

long long HostPackBufferSize(uint32_t buffer) {
  const GLuint bound = BoundPackBuffer();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  GLint size = 0;
  glGetBufferParameteriv(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, bound);
  return static_cast<long long>(size);
}

}  // namespace kelo
