// The stages of a frame, in the order the item path runs them, and the tests that choose its
// branch; then the stages only the full path (vkRender) runs. Each reads and writes the frame
// record (f) and the context (c) as its comment says; a stage named for a timer runs under that
// timer. Where the full path runs a stage of the item path differently (f.full.on), the comment
// says how.
//
// Per-frame signals that travel through the context:
//   m_frame_flags        the call's flags; input conversion may add kFrameAvatarInfo
//   m_mirror_flags       the flags' mirror bits, read by the billboard, AR and face-warp passes
//   m_frame_ai_type      the frame's AI-type mask, read by the input image pass
//   m_input_rendered     set by a pass that drew the frame target (face warp, avatar stage);
//                        while clear the default input image is drawn
//   m_facewarp_done      the face warp ran already this frame
//   m_video_filters_done the type-1 video filters ran already this frame
//   m_enable_vwarp       the vertex-warp level, read by the input image pass
//   m_item_native_impl   the one active item draws natively: no Render or RenderNonFace passes
//   m_tongue_tracking    an active item has TongueExpession, read by the face objects
//   m_shadow_map_dirty   the first shadow-map pass of the frame clears the map
#pragma once

#include <array>

#include <glm/vec4.hpp>

#include "core/frame/item_frame.h"

namespace kelo {

// Set-up half.

// Reads f.call.flags. Writes c.m_gl_error (0), c.m_frame_flags, c.m_host_viewport and c.m_host_fbo
// (the host's binding now); probes the GL extensions once per process. The caller has saved the
// host's GL state (GLAutoStatus, GLHostState), which it gives back when the frame ends; here the
// library's default GL state replaces it, and c.m_gl_state_item is cleared, so the first callback
// of each item starts from that default state too (KeloContext::switchCurrentItem). Writes
// f.host_target_direct (output format 3).
void BeginFrame(ItemFrame& f, KeloContext& c);
// After the working size is computed: f.pass_width and f.pass_height, the size every stage that
// draws per face renders at. An odd buffer turn makes it the call's size exchanged, so the call's
// own width and height would size those passes wrongly.
void SetPassSize(ItemFrame& f, const KeloContext& c);
// "timer_input_process". Reads f.call's formats, pointers and size. Writes the raw input texture
// (c.m_texid_raw_input), the CPU image description (c.m_ai_*), c.m_is_bgra, c.m_avatar_info and,
// for avatar information, kFrameAvatarInfo into c.m_frame_flags; prepares the host's output
// target (a host-output mode other than HOST_OUTPUT_DIRECT clears f.host_target_direct: the frame
// is drawn into the frame target); makes "g_rtt_context" and the ping-pong pair at the working
// size. Full path: prepares the input texture only when the camera is wanted, items draw or the
// face-stage flag is clear (the driver then draws it), applies the texture matrix only when items
// draw, and leaves the targets to FullPathFrameTargets. Bundle path: prepares it when the camera
// is wanted, applies no texture matrix, and leaves the targets to FullPathFrameTargets. False
// (logged) when input conversion could not convert the input (the frame call refused one it
// cannot read before the frame); the frame then draws nothing.
bool InputConversionStage(ItemFrame& f, KeloContext& c);
// Reads c.m_frame_flags. Writes f.call.flags (so later stages see input conversion's change),
// c.m_mirror_flags, and clears c.m_facewarp_done and c.m_input_rendered.
void ResetFrameSignals(ItemFrame& f, KeloContext& c);
// "timer_setjs". Writes f.vantelisks (the library's and each active item's realm's "Vantelisk") and
// their per-frame properties: "currenttime" (wall clock, ms),
// "m_input_rendered" 0 and, from c, the raw input, c.m_is_bgra, the working size and
// c.m_rotation_mode. Full path: after AdvanceFrameClock; "deltatime" (c.m_delta_time, µs),
// "use_input_mat" 1 and "g_current_rmode" 0.
void PublishScriptGlobals(ItemFrame& f, KeloContext& c);
// "timer_ResetShader": empties the image-filter snippets the items add during the frame.
void ResetFilterShaders();
// Reads f.call.items and item_count. Writes f.active.
void CollectActiveItems(ItemFrame& f, KeloContext& c);
// Reads f.active. Writes f.ai_type and c.m_frame_ai_type.
void CollectAIType(ItemFrame& f, KeloContext& c);
// Bundle path: ORs into f.ai_type (and c.m_frame_ai_type) the GetParam("aitype") answer of every
// item that has "dynamic_aitype": a boolean as 1 or 0, a number truncated, anything else 0.
void DynamicAIType(ItemFrame& f, KeloContext& c);
// Reads f.active ("is_close_dde" of the last item with NewFaceTrack). Writes f.face_opt_out.
void FaceTrackingOptOut(ItemFrame& f);
// "timer_beautify_image". Reads f.call (item count, kFrameBeautify), f.active and the working size.
// Full path: flushes only when an item was called.
void BeautifyImageStage(const ItemFrame& f, const KeloContext& c);
// "timer_vkai_inference". Reads f.call.flags (none in avatar-information mode), f.ai_type and the
// CPU image description; runs inference once, then the host's hand-gesture callback. Full path:
// none for input format FRAME_FORMAT_NONE; with the spot-removal type the beautify stage runs
// here, after inference, instead of before it. Bundle path: no hand-gesture callback.
void InferenceStage(const ItemFrame& f, KeloContext& c);
// Whether the beautify stage waits for inference: the full path with the spot-removal type.
bool BeautifyAfterInference(const ItemFrame& f);
// Writes "demand_aitype" of f.vantelisks from f.ai_type.
void PublishDemandAIType(const ItemFrame& f);
// Reads f.active: OnGeneralExtraDetector of every item that has it. Full path: while the buffer
// matrix is on, each call sees "g_current_rmode" set to c.GetAlignedMode(), put back after it.
void ExtraDetectorCallbacks(const ItemFrame& f, KeloContext& c);
// Reads f.active: OnGeneralSSDDetector, and the small-model thread switch reset after each item.
void SSDDetectorCallbacks(const ItemFrame& f);
// "timer_filterentireimage". Reads f.active, c.m_mirror_flags and the working size; only while no
// face is tracked. Full path: only with kFrameRenderPasses, and the mirror bits inverted while the
// buffer matrix is on.
void FilterEntireImageStage(const ItemFrame& f, KeloContext& c);
// The two mirror bits (0 or 1) the filter callbacks are handed: as c.m_mirror_flags has them; on
// the full path inverted while the buffer matrix is on.
std::array<int, 2> FilterMirrorBits(const ItemFrame& f, const KeloContext& c);
// Writes f.update_object, the one argument of every OnUpdate (here) and Preprocess (PassList).
void UpdateCallbacks(ItemFrame& f, KeloContext& c);
// A fresh f.update_object without the OnUpdate calls (the bundle path has none).
void NewUpdateObject(ItemFrame& f, KeloContext& c);
// Reads f.call (flags, item count), f.active, f.update_object and the working size. Writes
// f.pass_keys.
void PassList(ItemFrame& f, const KeloContext& c);
// Reads f.active ("enableVwarp", NativeImpl). Writes c.m_enable_vwarp and c.m_item_native_impl.
void VertexWarpLevel(const ItemFrame& f, KeloContext& c);
// Reads f.active. Writes c.m_tongue_tracking.
void TongueExpressionSwitch(const ItemFrame& f, KeloContext& c);
// Reads f.call.out_format and the working size; makes "g_rtt_context" and the ping-pong pair
// again, unless the frame draws into the host's framebuffer.
void RefreshFrameTargets(const ItemFrame& f, KeloContext& c);
// Sets c.m_shadow_map_dirty and clears c.m_video_filters_done for the render half.
void ResetPassSignals(KeloContext& c);

// Gives the library's own drawing its default GL state back when an item's callbacks ran since
// (c.m_gl_state_dirty): before the render half, before the default input image and before the
// crop and output.
void LibraryGLState(KeloContext& c);

// Render half: which branch the frame takes.

// The call has items and a positive size.
bool HasInput(const ItemFrame& f);
// A face is tracked, no item opted out (f.face_opt_out) and f.call.flags has the face-stage bit.
bool IsFaceDataFrame(const ItemFrame& f, KeloContext& c);
// f.ai_type asks for the 209-point landmarks, a face is tracked and the face stages draw; on the
// full path not for input format FRAME_FORMAT_NONE.
bool IsLegacyFacewarpFrame(const ItemFrame& f, KeloContext& c);
// Input, a tracked face, no opt-out and the face stages draw; on the full path not for input
// format FRAME_FORMAT_NONE.
bool IsFaceFrame(const ItemFrame& f, KeloContext& c);
// No opt-out, avatar-information mode and a valid c.m_avatar_info.
bool IsAvatarInfoFrame(const ItemFrame& f, const KeloContext& c);

// Render half: the stages.

// "timer_set_face_param_js". Writes c.m_tongue_results (sized for the tracked faces), f.faces and
// f.face_indices from the AI wrapper's face result.
void FaceObjectsStage(ItemFrame& f, KeloContext& c);
// "timer_prerenderarmesh". Reads f.call, f.masks(), f.pass_keys, f.active and
// f.faces; RenderARMesh runs with kFrameRenderPasses in c.m_frame_flags.
void ARMeshBeforeAllStage(ItemFrame& f);
// "timer_facewarp_legacy". Reads f.call, f.active, f.faces and c.m_facewarp_done; sets
// c.m_facewarp_done.
void LegacyFacewarpStage(ItemFrame& f, KeloContext& c);
// Writes "m_n_valid_faces" of f.vantelisks.
void PublishValidFaces(const ItemFrame& f, KeloContext& c);
// The frame target: the host's framebuffer with its viewport (f.host_target_direct), else
// "g_rtt_context" at the working size. False when the frame has no target yet.
bool BindFrameTarget(const ItemFrame& f, KeloContext& c);

// "timer_has_face_stage3". Reads f.ai_type (the 209-point landmarks count as warped) and
// c.m_facewarp_done; runs the face warp when it has not run. Writes c.m_facewarp_done.
void FacewarpStage(ItemFrame& f, KeloContext& c);
// "timer_other_render". Reads f.call.flags, f.faces, f.pass_keys, f.active and
// c.m_item_native_impl: the type-1 video filters, Render, the type-14 video filters. Sets
// c.m_video_filters_done.
void FaceRenderStage(ItemFrame& f, KeloContext& c);
// "timer_changeface". Reads f.active and f.call's size.
void ChangeFaceStage(const ItemFrame& f, KeloContext& c);
// "timer_has_face_stage4". Reads c.m_avatar_info and f.call. Writes f.faces (one face object) and
// "m_face_param" of f.vantelisks; binds and clears the frame target (kept with kFrameKeepTarget),
// sets c.m_input_rendered and c.m_video_filters_done, then the video filters and Render.
void AvatarInfoStage(ItemFrame& f, KeloContext& c);
// "timer_nonface_stage1". Reads c.m_input_rendered: while clear, binds and clears the frame target
// (kept with kFrameKeepTarget; the full path also clears the stencil under full masks) and,
// outside avatar-information mode, draws the input image.
void DefaultInputImageStage(const ItemFrame& f, KeloContext& c);
// "timer_nonface_stage2". Reads c.m_video_filters_done: the type-1 video filters when not yet run;
// on the full path only with kFrameRenderPasses.
void NonFaceVideoFiltersStage(ItemFrame& f, KeloContext& c);
// "timer_makeup_beautifybody". Reads f.active, f.call.flags (kFrameRenderPasses) and the pass
// size; the full path's argument also carries "rot_enable" and "Orientation".
void MakeupBeautifyBodyStage(const ItemFrame& f, KeloContext& c);
// "timer_RenderNonFace". Reads f.call, f.faces, f.pass_keys, f.active and
// c.m_item_native_impl; writes f.frame_info. Then the type-14 video filters unless
// c.m_video_filters_done. Full path: binds "g_rtt_ms" with f.full.use_msaa, draws the entity
// sprites after the passes, and leaves the type-14 filters to LateVideoFiltersStage.
void RenderNonFaceStage(ItemFrame& f, KeloContext& c);
// The RenderNonFace passes over f.pass_keys with one frame object of this size and face count
// (into f.frame_info), into the target bound now.
void RenderNonFacePasses(ItemFrame& f, KeloContext& c, int width, int height, int face_count);
// "timer_nonface_stage3". Reads c.m_crop_state (crop); empties c.m_ai_readback.
void CropStage(KeloContext& c);
// "timer_output_process". Reads f.call's output format, pointer and size; delivers "g_rtt_context".
// A frame drawn into the host's framebuffer with nothing more asked of it is left as it is. Bundle
// path: at the working size.
void OutputConversionStage(const ItemFrame& f, KeloContext& c);
// "timer_duk_gc". Drops f's script values, destroys the queued items and deletes the pending GL
// names of c.
void DestructionAndDeletions(ItemFrame& f, KeloContext& c);
// "timer_last_step". Rebinds c.m_host_fbo with c.m_host_viewport, disables blending and flushes.
// Returns the texture the call hands back (see vkRenderItemsEx2) for f.call.out_format; the bundle
// path returns the tracked-face count when it drew into the host's framebuffer.
int FinishFrame(const ItemFrame& f, KeloContext& c);
// FinishFrame's first half: the host's framebuffer and viewport, blending off, flushed.
void RestoreHostTarget();
// At debug level, every 300th frame id: the timers' report, then all timers reset.
void ItemFrameTimerReport(int frame_id);

// Runs of stages both paths make in the same order.

// PublishDemandAIType, ExtraDetectorCallbacks, SSDDetectorCallbacks, FilterEntireImageStage.
void DetectorStages(const ItemFrame& f, KeloContext& c);
// PassList, VertexWarpLevel, TongueExpressionSwitch.
void PassPreparationStages(ItemFrame& f, KeloContext& c);
// The branch of "timer_has_face" (without the timer): with input, the face objects (then, on the
// full path, OnUpdatePerFace), the AR meshes and the legacy face warp; "m_n_valid_faces"; then
// the face stages of a face frame or the avatar-information stage.
void FaceOrAvatarInfoStages(ItemFrame& f, KeloContext& c);
// DefaultInputImageStage, NonFaceVideoFiltersStage, MakeupBeautifyBodyStage.
void NonFaceStages(ItemFrame& f, KeloContext& c);
// OutputConversionStage, DestructionAndDeletions, FinishFrame; returns FinishFrame's result.
int DeliveryStages(ItemFrame& f, KeloContext& c);

// The avatar paths (full and bundle), in the order the full path runs them. Where the bundle path
// (f.full.bundles) runs one differently, the comment says how.

// The listed items' scene entities on (state flag 0) for the frame, and off again; the second
// does nothing unless the first ran. Writes f.full.bundles_active.
void ActivateFrameBundles(ItemFrame& f, KeloContext& c);
void DeactivateFrameBundles(ItemFrame& f, KeloContext& c);
// Takes the items whose script object has "controller_manager" out of f.active (they are the
// avatar controller's); writes f.full.controller, need_camera and items_draw, and
// f.host_target_direct (not with a filter-type-4 item, unless multisampling). Bundle path: the
// controller items stay in f.active.
void SeparateControllerItems(ItemFrame& f, KeloContext& c);
// The camera image is wanted: a plain item draws, or the controller asks for it (also true
// without a controller). The full path prepares the input texture, the bundle path draws it.
bool CameraWanted(const ItemFrame& f);
// The controller's clear colour when it has no post-processing, else transparent black.
glm::vec4 AvatarClearColour(const ItemFrame& f);
// Part of "timer_setjs": the frame clock. c.m_frame_time from the frame clock; after the pause
// flag (or a clock that went back) the clock restarts; writes c.m_delta_time (µs, never negative).
void AdvanceFrameClock(KeloContext& c);
// Adds the controller's AI types to f.ai_type; writes c.m_frame_ai_type and c.m_render_ai_type.
void ControllerAIType(ItemFrame& f, KeloContext& c);
// "g_rtt_context" and, when items draw, the ping-pong pair at the working size; into the host's
// framebuffer only "g_rtt_context", whose texture the call hands back. An invalid working size is
// logged (false). Bundle path: no ping-pong pair, no target for the host's framebuffer, and the
// size must be valid also for that.
bool FullPathFrameTargets(const ItemFrame& f, KeloContext& c);
// GreenBeforeImage(w, h) of every item that has it, with kFrameRenderPasses.
void GreenBeforeImageCallbacks(const ItemFrame& f, const KeloContext& c);
// "timer_GreenBackSegment": GreenBackSegment(w, h, 1, mirror x, mirror y) with kFrameRenderPasses.
void GreenBackSegmentStage(const ItemFrame& f, KeloContext& c);
// The entity fixed update and update after the items' OnUpdate.
void EntityUpdateSteps(KeloContext& c);
// OnUpdatePerFace over the face objects, after the face objects are made.
void UpdatePerFaceStage(ItemFrame& f);
// The avatar controller and multisampling: the clear colour, RunMSAAPrepare (writes
// f.full.use_msaa), the clear of a controller-only frame, then the camera image (without
// kFrameFaceStages) or the controller's main loop and its scene's ordinary items.
void AvatarControllerStage(ItemFrame& f, KeloContext& c);
// The multisample resolve into the target current before AvatarControllerStage.
void ResolveMultisampleStage(const ItemFrame& f, KeloContext& c);
// The type-14 video filters at the working size, unless they ran, with kFrameRenderPasses.
void LateVideoFiltersStage(ItemFrame& f, KeloContext& c);

// Bundle path only, in the order it runs them.

// After PassList: a warning, once in each item's life, for an active item the bundle path runs
// nothing of (no RenderNonFace pass it owns, or flags that run none, and no video filter of the
// bundle path's). It changes nothing else.
void ReportIdleBundleItems(const ItemFrame& f);

// The frame target cleared with AvatarClearColour (kept with kFrameKeepTarget), or "g_rtt_ms"
// prepared over it with multisampling (writes f.full.use_msaa); then the camera image: left to
// the controller's render when a controller item is listed, else drawn here; none in
// avatar-information mode.
void BundleBackgroundStage(ItemFrame& f, KeloContext& c);
// With kFrameFaceStages: the RenderNonFace passes (the controller item's draws the avatar), with
// the call's size and no faces; then the type-14 video filters.
void BundlePassesStage(ItemFrame& f, KeloContext& c);

}  // namespace kelo
