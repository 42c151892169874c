// The render half of an item-path frame: the face, avatar-information and non-face stages, the
// crop, output conversion, queued destruction and pending GL deletions, and the result.
#include <string>

#include "core/frame/ai_library_calls.h"
#include "core/frame/face_object.h"
#include "core/api/frame_formats.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/frame/item_frame.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/global/ar/ar_mesh_before_all.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/item_script_passes.h"
#include "modules/global/passes/makeup_facewarp_pass.h"
#include "modules/global/passes/video_filter_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "utils/log.h"
#include "utils/timer_manager.h"

namespace kelo {
namespace {

constexpr const char kDefaultInputShader[] =
    "vec4 shader_main(sampler2D tex,vec2 st){/*!g_input_rendered*/return texture2D(tex,st);}";

bool Has(const ActiveItems::value_type& entry, const char* name) {
  return entry.second && ScriptHasProperty(*entry.second, name);
}

// The frame target: the host's framebuffer with its viewport, or "g_rtt_context" at the working
// size. False when the frame has no target yet (no positive working size seen).
bool BindFrameTarget(const ItemFrame& f) {
  KeloContext& c = g_context;
  if (f.call.out_format == FRAME_FORMAT_HOST_FRAMEBUFFER) {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(c.m_host_fbo));
    GLRenderTarget::updateCurRtt(unsigned(c.m_host_fbo));
    glViewport(c.m_host_viewport[0], c.m_host_viewport[1], c.m_host_viewport[2], c.m_host_viewport[3]);
    return true;
  }
  const std::shared_ptr<GLRenderTarget> target = c.QueryRtt("g_rtt_context");
  if (!target) return false;
  target->bind();
  glViewport(0, 0, c.g_image_w, c.g_image_h);
  return true;
}

void ClearFrameTarget(const ItemFrame& f) {
  if (f.call.flags & 0x4000) return;
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool HasInput(const ItemFrame& f) { return f.call.item_count != 0 && f.call.width > 0 && f.call.height > 0; }

// Face data, AR meshes before the warp, and the legacy face warp.
void FaceDataStage(ItemFrame& f) {
  KeloContext& c = g_context;
  const ItemFrameCall& call = f.call;
  const bool tracked = c.GetIsTrackDataValid() != 0;
  if (tracked && f.face_opt_out == 0 && (call.flags & 0x40)) {
    c.m_tongue_results.resize(static_cast<size_t>(c.GetIsTrackDataValid()) * 10);
    {
      StackTimeProfile timer("timer_set_face_param_js");
      SetFaceParamsFromFaceProcessor(call.frame_id, call.width, call.height, f.faces, f.face_indices);
    }
    StackTimeProfile timer("timer_prerenderarmesh");
    RenderARMeshBeforeAll(f.masks(), f.pass_keys, f.pass_owner, call.width, call.height, f.active, f.faces);
  }
  if ((f.ai_type & uint64_t(VKAITYPE_FACELANDMARKS209)) && tracked && (call.flags & 0x41) == 0x40) {
    StackTimeProfile timer("timer_facewarp_legacy");
    RenderMakeupAndFacewarp(call.width, call.height, f.active, call.out_format, f.faces, c.m_facewarp_done);
    c.m_facewarp_done = true;
  }
}

void FaceFrameStage(ItemFrame& f) {
  KeloContext& c = g_context;
  const ItemFrameCall& call = f.call;
  if (f.ai_type & uint64_t(VKAITYPE_FACELANDMARKS209)) c.m_facewarp_done = true;
  {
    StackTimeProfile stage("timer_has_face_stage3");
    if (!c.m_facewarp_done) {
      StackTimeProfile timer("timer_facewarp");
      RenderMakeupAndFacewarp(call.width, call.height, f.active, call.out_format, f.faces, false);
    }
  }
  {
    StackTimeProfile timer("timer_other_render");
    runVideoFilters(f.active, c.g_image_w, c.g_image_h, 1);
    c.m_video_filters_done = 1;
    if ((call.flags & 0x100) && !c.m_item_native_impl)
      DoRender(f.faces, f.pass_keys, f.pass_owner, f.active, f.masks(), "Render");
    runVideoFilters(f.active, c.g_image_w, c.g_image_h, 14);
  }
  StackTimeProfile timer("timer_changeface");
  for (auto& entry : f.active) {
    if (!Has(entry, "ChangeFaceFilter")) continue;
    DukValue size = c.m_jscontext.New();
    ScriptSetInt(size, "w", call.width);
    ScriptSetInt(size, "h", call.height);
    CallItemGuarded(entry, "ChangeFaceFilter", nullptr, size);
  }
}

void AvatarInfoStage(ItemFrame& f) {
  KeloContext& c = g_context;
  const ItemFrameCall& call = f.call;
  StackTimeProfile timer("timer_has_face_stage4");
  const AvatarInfoInput& a = c.m_avatar_info;
  const AvatarFaceInput input{a.translation, a.rotation, a.expression, a.pupil_pos};
  SetFaceParamsFromAvatarInfo(input, call.frame_id, call.width, call.height, f.faces);
  if (!f.faces.empty()) ScriptSetValue(f.vantelisk, "m_face_param", f.faces.front());
  if (call.out_format != FRAME_FORMAT_HOST_FRAMEBUFFER) c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
  c.SetPingPongContext(c.g_image_w, c.g_image_h);
  if (BindFrameTarget(f)) ClearFrameTarget(f);
  c.m_input_rendered = true;
  c.m_video_filters_done = 1;
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, 1);
  DoRender(f.faces, f.pass_keys, f.pass_owner, f.active, f.masks(), "Render");
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, 14);
}

void NonFaceStages(ItemFrame& f) {
  KeloContext& c = g_context;
  const ItemFrameCall& call = f.call;
  {
    StackTimeProfile stage("timer_nonface_stage1");
    if (!c.m_input_rendered) {
      StackTimeProfile timer("timer_non_input_rendered");
      if (BindFrameTarget(f)) {
        ClearFrameTarget(f);
        if (!(call.flags & 0x1)) {
          static const std::string shader(kDefaultInputShader);
          const DukValue none;  // no uniforms and no face: nothing to make in the script heap
          RenderInputImage(shader, none, none, float(call.width), float(call.height), 0.f, 1, 0);
        }
      }
    }
  }
  {
    StackTimeProfile stage("timer_nonface_stage2");
    if (!c.m_video_filters_done) runVideoFilters(f.active, c.g_image_w, c.g_image_h, 1);
  }
  {
    StackTimeProfile stage("timer_makeup_beautifybody");
    for (auto& entry : f.active) {
      if (!Has(entry, "MakeupBeautifyBody") || !(call.flags & 0x100)) continue;
      KLOGD(LOG_MODULE_PIPE, "2222");
      DukValue size = c.m_jscontext.New();
      ScriptSetInt(size, "w", call.width);
      ScriptSetInt(size, "h", call.height);
      CallItemGuarded(entry, "MakeupBeautifyBody", nullptr, size, size);
    }
  }
  StackTimeProfile stage("timer_RenderNonFace");
  if (HasInput(f) && (call.flags & 0x101) && !c.m_item_native_impl && BindFrameTarget(f)) {
    f.frame_info.clear();
    f.frame_info.push_back(
        MakeFrameObject(call.frame_id, call.width, call.height, int(f.faces.size()), c.GetFocalLength()));
    DoRender(f.frame_info, f.pass_keys, f.pass_owner, f.active, f.masks(), "RenderNonFace");
  }
  if (!c.m_video_filters_done) runVideoFilters(f.active, call.width, call.height, 14);
}

void DestructionAndDeletions() {
  StackTimeProfile timer("timer_duk_gc");
  g_context.DestroyPendingItems();
  g_context.DeletePendingGLObjects();
}

// The texture the call hands back (see vkRenderItemsEx2).
int FrameResult(const ItemFrame& f) {
  KeloContext& c = g_context;
  if (f.call.out_format == FRAME_FORMAT_HOST_RENDER_TARGET) {
    // The host's pair sits under the name output preparation gave it; with the output matrix on
    // that is not "g_rtt_context", which is then the frame target and must stay.
    const char* name =
        c.UseTexAsync() || c.m_out_mat.enabled ? "g_specified_rtt_context" : "g_rtt_context";
    const std::shared_ptr<GLRenderTarget> target = c.QueryRtt(name);
    if (!target) return 0;
    const int texture = int(target->getTex());
    c.m_rtts.erase(name);
    return texture;
  }
  const std::shared_ptr<GLRenderTarget> target = c.QueryRtt(c.UseTexAsync() ? "g_async_rtt_context" : "g_rtt_context");
  return target ? int(target->getTex()) : c.GetIsTrackDataValid();
}

}  // namespace

void ItemFrameTimerReport(int frame_id) {
  if (!Log::Instance()->ShouldLog(1) || frame_id % 300 != 0) return;
  TimerManager* timers = TimerManager::Instance();
  KLOGD(LOG_MODULE_KELO, "Timer Manager Report ALL {} Timer:\n\n{}\n\n", timers->TimerCount(),
        timers->ReportAllTimerPretty());
  timers->ResetAllTimer();
}

int RunItemFrameRender(ItemFrame& f) {
  KeloContext& c = g_context;
  const ItemFrameCall& call = f.call;
  {
    StackTimeProfile timer("timer_has_face");
    if (HasInput(f)) FaceDataStage(f);
    ScriptSetInt(f.vantelisk, "m_n_valid_faces", c.GetIsTrackDataValid());
    const bool face_frame =
        HasInput(f) && c.GetIsTrackDataValid() != 0 && f.face_opt_out == 0 && (call.flags & 0x41) == 0x40;
    if (face_frame)
      FaceFrameStage(f);
    else if (f.face_opt_out == 0 && (call.flags & 0x1) && c.m_avatar_info.is_valid)
      AvatarInfoStage(f);
  }
  NonFaceStages(f);
  {
    StackTimeProfile stage("timer_nonface_stage3");
    if (c.m_crop_state) RunCrop();
    c.m_ai_readback.clear();
  }
  {
    StackTimeProfile stage("timer_output_process");
    OutputProcess(call.out_format, call.out_ptr, call.width, call.height, c.QueryRtt("g_rtt_context"));
  }
  DestructionAndDeletions();
  int result = 0;
  {
    StackTimeProfile stage("timer_last_step");
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(c.m_host_fbo));
    GLRenderTarget::updateCurRtt(unsigned(c.m_host_fbo));
    glViewport(c.m_host_viewport[0], c.m_host_viewport[1], c.m_host_viewport[2], c.m_host_viewport[3]);
    glDisable(GL_BLEND);
    glFlush();
    result = FrameResult(f);
  }
  return result;
}

}  // namespace kelo
