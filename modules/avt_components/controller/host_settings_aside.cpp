#include "modules/avt_components/controller/host_settings_aside.h"

#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The same transform state; the applied-this-frame flag is the frame's, not a setting.
bool Same(const mat_s& a, const mat_s& b) {
  return a.rotation_mode == b.rotation_mode && a.flip_x == b.flip_x && a.flip_y == b.flip_y &&
         a.reserved == b.reserved && a.enabled == b.enabled && a.matrix == b.matrix;
}

void Put(mat_s& to, const mat_s& from) {
  to = from;
  to.flag = 0;
}

}  // namespace

HostSettingsAside::Orientation HostSettingsAside::Current() {
  Orientation o;
  o.buffer = g_context.m_buf_mat;
  o.texture = g_context.m_tex_mat;
  VkAIWrapper::Instance().HumanProcessorGetRotationAndMirrorType(o.rotation, o.flip_x, o.flip_y);
  return o;
}

bool HostSettingsAside::HostSetResult(const Orientation& now, const Orientation& written) {
  return !Same(now.buffer, written.buffer) || now.flip_x != written.flip_x || now.flip_y != written.flip_y ||
         now.rotation != written.rotation;
}

bool HostSettingsAside::HostSetTexture(const Orientation& now, const Orientation& written) {
  // The frames give a disabled texture matrix the buffer's transform; that copy is the key's too.
  mat_s derived = written.texture;
  if (!derived.enabled) derived.SetInputMatrixState(written.buffer.transform());
  return !Same(now.texture, written.texture) && !Same(now.texture, derived);
}

void HostSettingsAside::KeepInputOrientation() {
  const Orientation now = Current();
  if (!host_ || !written_) {
    host_ = now;
    return;
  }
  // What the host set since the key's last write is its own now.
  if (HostSetResult(now, *written_)) {
    host_->buffer = now.buffer;
    host_->flip_x = now.flip_x;
    host_->flip_y = now.flip_y;
    host_->rotation = now.rotation;
  }
  if (HostSetTexture(now, *written_)) host_->texture = now.texture;
}

void HostSettingsAside::NoteInputOrientationWritten() { written_ = Current(); }

void HostSettingsAside::Restore(const char* why) {
  const std::optional<Orientation> host = host_, written = written_;
  host_.reset();
  written_.reset();
  if (!host || !written) return;
  const Orientation now = Current();
  // A buffer matrix or result transform the host set since stays, and so does all of it.
  if (HostSetResult(now, *written)) return;
  Put(g_context.m_buf_mat, host->buffer);
  VkAIWrapper::Instance().SetResultTransformMatrix(host->flip_x, host->flip_y, host->rotation);
  if (!HostSetTexture(now, *written)) Put(g_context.m_tex_mat, host->texture);
  KLOGI(LOG_MODULE_AVT, "{}: the host's input camera matrix is back", why);
}

}  // namespace Controller
