// The one context object holding the library's state between calls.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/ecs/ecs_state_type.h"
#include "core/ecs/entity.h"
#include "core/api/frame_formats.h"
#include "core/frame/mat_state.h"
#include "core/gl/gl_host_call_state.h"
#include "core/gl/gl_kept_uniforms.h"
#include "core/gl/multi_buffer.h"
#include "core/script_error_log.h"
#include "script/duk_value.h"
#include "script/script_budget.h"
#include "script/value_reader.h"
#include "utils/cnn_input.h"

class CRawItem;
class CRawLiteItem;
class GLRenderTarget;
class GLContext;
class GLTechnique;
class GLTexture;

namespace kelo {
struct AnimCurvesClip;
class AnimCurvesManager;
class CollisionManager2D;
class EntityManager;
class NameManager;
class ScriptManager;
class SpriteRenderManager;
class StateManager;
class TransformManagerImpl;
}  // namespace kelo

// The avatar-information record of input format 12, copied so no host pointer outlives the
// render call; is_valid is 0 when the record was refused.
struct AvatarInfoInput {
  float translation[3] = {};
  float rotation[4] = {0.f, 0.f, 0.f, 1.f};
  float expression[46] = {};
  float pupil_pos[2] = {};
  int is_valid = 0;
};

// Background-segmentation filter of the segmentation passes. What an item hands in is kept for
// later frames, its uniforms read into plain numbers.
struct BgSegFilterState {
  float strength[2] = {0.f, 0.f};
  std::string shaders[6];
  int mode = 0;
  KeptUniformMap uniforms;
  kelo::HeldCopy kept;  // what the texts and uniforms copied of the item's values count against it
  std::vector<std::string> rtts{"bg_warp_rtt1", "bg_warp_rtt2"};
  int rtt_index = 0;
  bool mask_ready = false;
  uint32_t mask_tex = 0;  // the background mask as the item hands it in

  // strength[0] is the first insert form's switch, strength[1] the second's; shaders[] are the
  // mask warp and composition fragment shaders, then the blur and erode vertex/fragment pairs.
  enum Shader { kWarpFS, kVisualizeFS, kBlurVS, kBlurFS, kErodeVS, kErodeFS };
};

struct GreenScreenFilterState {
  float strength[3] = {0.f, 0.f, 0.f};
  std::string shaders[5];
  KeptUniformMap uniforms;
  kelo::HeldCopy kept;  // what the texts and uniforms copied of the item's values count against it
  int mode = 0;
  std::vector<std::string> rtts{"green_warp_rtt1", "green_warp_rtt2"};
  std::string mask_target = "pre_greenscreen_fbo";  // where the second form draws its mask
  int rtt_index = 0;
  bool mask_ready = false;  // a warped green mask exists
  uint32_t mask_tex = 0;    // the green-screen mask as handed in; strength[1], [2]: forms two and three
};

// The segmentation filters one item keeps for later frames: its own, drawn only in frames it is
// in, in its own stage, and going with it.
struct ItemKeptFilters {
  const CRawItem* owner = nullptr;
  BgSegFilterState bg_seg;
  GreenScreenFilterState green_screen;
};

struct SkinSegState {
  bool flags[3] = {false, true, true};
  std::vector<std::string> rtts{"sg_warp_rtt1", "sg_warp_rtt2"};
  int rtt_index = 0;
  int counters[4] = {0, 0, 0, 0};
  // The skin mask the beauty controller hands in for the warp.
  uint32_t mask_tex = 0;
  int mask_width = 0;
  int mask_height = 0;
};

// The rectangle (input texture coordinates) outside which the chain's face-bound snippets change
// nothing; any is false while no stage has given one.
struct FaceBounds {
  bool any = false;
  float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
};

// Shader snippets and uniforms that items add to the input image pass each frame.
struct ImageFilterState {
  using UniformMap = std::map<std::string, DukValue>;
  using FloatUniformMap = std::map<std::string, std::vector<float>>;
  std::string snippets[5];
  std::vector<UniformMap> uniforms[4];
  int inserted_count = 0;
  std::vector<UniformMap> inserted;
  std::string extra[2];
  std::vector<FloatUniformMap> uniforms_v2[2];
  FaceBounds face_bounds;

  // snippets[]: filter ids, colour code, warp code, the one warp call, the colour calls.
  std::string& ids() { return snippets[0]; }
  std::string& color_code() { return snippets[1]; }
  std::string& warp_code() { return snippets[2]; }
  std::string& warp_call() { return snippets[3]; }
  std::string& color_calls() { return snippets[4]; }
  // Uniform maps of colour and warp inserts: script values, then float lists.
  std::vector<UniformMap>& color_uniforms() { return uniforms[0]; }
  std::vector<UniformMap>& warp_uniforms() { return uniforms[1]; }
  std::vector<FloatUniformMap>& color_uniforms_v2() { return uniforms_v2[0]; }
  std::vector<FloatUniformMap>& warp_uniforms_v2() { return uniforms_v2[1]; }
  // A warp snippet waiting for InsertImageFilterCheck: its maps, its code and its entry name.
  // The frame's resets leave them alone.
  std::vector<UniformMap>& staged_warp_uniforms() { return inserted; }
  std::string& staged_warp_code() { return extra[0]; }
  std::string& staged_warp_entry() { return extra[1]; }

  // Storage of the float maps and texts the chain consumed, handed out again to the next
  // inserts, so a warm frame's inserts allocate nothing.
  std::vector<FloatUniformMap::node_type> spare_uniform_nodes;
  std::vector<std::string> spare_texts;
};

class KeloContext {
 public:
  KeloContext();
  // The one context, g_context, is never destroyed.
  ~KeloContext() = delete;
  KeloContext(const KeloContext&) = delete;
  KeloContext& operator=(const KeloContext&) = delete;

  std::mutex& GetGMutex() { return m_gmutex; }
  std::mutex& GetGMutexRawLiteItemsUpdate() { return m_lite_items_mutex; }

  // Keeps the first GL error since the frame driver last cleared m_gl_error.
  void RecordGLError(uint32_t code) {
    if (m_gl_error == 0) m_gl_error = static_cast<int>(code);
  }

  // Queues a program name for deletion on the GL thread; no GL call, no lock.
  static void NonGLThreadDeleteTexture(uint32_t program);

  // Deletes every queued GL name (unless a safe release runs) and empties the five lists.
  void DeletePendingGLObjects();

  void ECS_Init();
  // Registers every script module in the library's own realm of the heap, then the console and
  // the script constants. Takes no lock: set-up holds the global mutex.
  bool InitJSContext();
  // A new realm for an item's script, with everything InitJSContext installs installed into it;
  // null (and why in `refusal`, or a line of its own) when the heap has no memory for it.
  std::shared_ptr<kelo::ScriptRealm> MakeItemRealm(CRawItem* owner, std::string* refusal);
  void ClearAIPTR();
  uint32_t CheckGlobalQuadVAO();
  // The item whose callbacks run next. In a frame, the first callback of each item after
  // another item's starts from the library's default GL state.
  void switchCurrentItem(CRawItem* item);
  // The item the library works for now (null: none), and with it the script realm the library's
  // own script values are made in and read from while no script runs.
  void SetCurrentItem(CRawItem* item);
  // Who a native acts for: while a script function runs, the item whose realm it runs in (gone,
  // and no item, when that item is gone and its finalizers brought the realm back); else the
  // current item.
  struct ScriptCaller {
    CRawItem* item;
    bool gone;
  };
  ScriptCaller CallingScript() const;
  CRawItem* ScriptItem() const { return CallingScript().item; }
  // The library works for no item's realm any more (the current item stays the current item).
  void LeaveItemRealm();
  // The thread of the item's script realm; the heap's active thread for an item without one.
  duk_context* ItemScriptContext(const CRawItem* item);

  // obj[name](args...) as a protected call on the context's heap. A script error comes back as
  // DukErrorException; the arguments are read in place, not copied.
  template <typename RetT = DukValue, typename ObjT = DukValue, typename... Ts>
  DukValue callJSMethod(const ObjT& obj, const char* name, const Ts&... args) {
    return dukglue_pcall_method<DukValue>(m_jscontext.get(), obj, name, args...);
  }
  // The current item of callItemMethod's and callItemAnswer's caller is current again after the
  // call, also on a throw.
  struct CurrentItemRestore {
    KeloContext& context;
    CRawItem* item;
    ~CurrentItemRestore() { context.SetCurrentItem(item); }
  };
  // callJSMethod on an item's own script object for a host call (outside the frame's stages),
  // run as that item: the natives it calls see it as the current item, and the current item
  // before the call is current again after it, also on a throw. Outside a frame the host's GL
  // state comes back whole, whatever the script's gl calls set. It is a call for the item: what
  // of the item's code waits for one (its finalizers) runs in it. Made while an answer runs (the
  // answering item asks about its own entities), it is part of that answer.
  template <typename ObjT = DukValue, typename... Ts>
  DukValue callItemMethod(CRawItem* item, const ObjT& obj, const char* name, const Ts&... args) {
    if (kelo::AnswerRunning()) return callItemAnswer(item, item, obj, name, args...);
    const GLHostCallState host_gl(!m_in_frame);
    const CurrentItemRestore restore{*this, m_current_item};
    SetCurrentItem(item);
    const kelo::RealmBudgetScope work(m_jscontext.get(), kelo::ItemRealmId(item));
    return callJSMethod(obj, name, args...);
  }
  // The item's code answers `asker` (a StoryBoard question), run as that item as callItemMethod
  // runs it, but it is no call for the item: its time is charged to the asker (of the outermost
  // answer, when answers nest), so a spent asker stops it while the item's own budget stays whole,
  // nothing of the item's that waits for a call of its own runs in it, and what it would draw or
  // bind is refused (InAnswer).
  template <typename ObjT = DukValue, typename... Ts>
  DukValue callItemAnswer(CRawItem* asker, CRawItem* item, const ObjT& obj, const char* name, const Ts&... args) {
    struct Restore {
      KeloContext& context;
      CRawItem* asker;
      ~Restore() { context.m_answer_asker = asker; }
    } restore_asker{*this, m_answer_asker};
    m_answer_asker = asker;
    const GLHostCallState host_gl(!m_in_frame);
    const kelo::AnswerScope answer(m_jscontext.get());
    const CurrentItemRestore restore{*this, m_current_item};
    SetCurrentItem(item);
    return callJSMethod(obj, name, args...);
  }
  // Whether the library's call into an item's code answers another item (callItemAnswer).
  bool InAnswer() const { return m_answer_asker != nullptr; }

  // Items and handles.
  int AllocRawItemHandle(std::shared_ptr<CRawItem> item);
  void AddRawLiteItemToUpdateList(std::shared_ptr<CRawLiteItem> item, int key);
  std::shared_ptr<CRawLiteItem> GetRawLiteItemFromUpdateList(int key);
  // The frame's active items: the handles that name loaded items with a script object, in the
  // given order, each with its script object. out is emptied first; its storage is kept.
  void getActiveItems(int count, const int* handles, std::vector<std::pair<CRawItem*, DukValue*>>& out) const;
  // The record in a live slot, null for a handle out of range or destroyed.
  std::shared_ptr<CRawItem> ItemAt(int handle) const;
  // The item's script object, null when it has none; never adds an entry.
  std::shared_ptr<DukValue> ScriptOf(const CRawItem* item) const;
  // The item's script object from the package's "script.js"; with evaluate false, an empty
  // object carrying "aitype" 0, "handle" and "name". Returns 0 when it was not made; why goes
  // into `refusal` for the caller's own line, or into a line of its own without one.
  int CreateJSObjectFromRawItem(int handle, bool evaluate, const std::string& name, std::string* refusal = nullptr);
  // Script object from script text: its completion value, which must be an object. Sets the
  // record's handle and makes it the current item; returns the handle, or 0 when not made (why
  // goes where CreateJSObjectFromRawItem puts it).
  int CreateJSObjectFromSource(int handle, const std::string& source, std::string* refusal = nullptr);
  // Hands the archives of the live items to the disk cache (CVeraRUD::ZipCache, which owns the
  // directory and the writer threads); nothing starts while no directory is set.
  bool CacheAllItemZip();
  int GetHandleByEntity(kelo::Entity entity) const;
  // The entry of the owning item's big-texture list at index; empty without one.
  std::shared_ptr<GLTexture> getTextureForEnity(kelo::Entity entity, uint16_t index) const;

  // Orientation and tracking camera as the script functions read them (kelo_context_camera.cpp
  // until the AI wrapper gives the camera).
  int GetAlignedMode() const;
  float GetTrackingFOV();
  float GetFocalLength();
  // The AI wrapper's face identifier bit and current face count (kelo_context_faces.cpp).
  int GetFaceIdentifier(int i);
  int GetIsTrackDataValid();

  // Item scenes and bundles. ParseScene builds the item's scene.json into entities; a malformed
  // document is logged in one line (or that line's text given in `refusal`, for the caller's own
  // line) and builds nothing. Deactivation stops at the first handle that never had scene
  // entities.
  bool ParseScene(int handle, const std::vector<unsigned char>& bytes, std::string* refusal = nullptr);
  void ECS_Step_OnAwake(int handle);
  bool ActivateBundles(int count, const int* handles, kelo::eEcsStateType type);
  bool DeactivateBundles(int count, const int* handles, kelo::eEcsStateType type);
  // The entity steps of a full-path frame (kelo_context_ecs_steps.cpp). Fixed update: fixed steps
  // of m_fixed_step until m_fixed_time reaches m_frame_time, at most m_max_fixed_lag of them per
  // call, each a "FixedUpdate" broadcast and a collision step. Update: sprites and animation
  // curves advance by m_delta_time, then "Update". Render: the sprites into the current target.
  void ECS_Step_FixedUpdate();
  void ECS_Step_Update();
  void ECS_Step_Render();
  // The rotation the entity steps draw and collide in: Vantelisk.force_portrait - 1 while it is
  // set, else the rotation between input and output.
  int GetFixedMode();
  // The camera texture over the current target, as the default input image pass draws it (through
  // the texture matrix when input conversion left it to the drawer); variant 1 or 2 swaps red and
  // blue; to_linear raises the colour to the power 2.2.
  // stencil_tested keeps the caller's stencil test, so the image lands only where it passes (the
  // avatar frame draws it behind the avatars that way).
  void RenderInputCameraImage(uint32_t texture, int external, int variant, bool to_linear,
                              bool stencil_tested = false);

  // Destruction, device loss and GL release.
  void DestroyItemByHandle(int handle);
  // Forgets the segmentation filters that owner handed in for later frames, or every one (the
  // library's own and each item's) when owner is null; the filters' warp targets stay.
  void ForgetKeptFilters(const CRawItem* owner);
  void UnloadScene(kelo::Entity entity);
  void DestroyAllItems();

  // The named render target, created or brought to this configuration, registered under its
  // framebuffer and colour-texture names.
  std::shared_ptr<GLRenderTarget> CheckAndCreateRTT(const std::string& name, int width, int height, unsigned int flags,
                                                    int samples, bool is_multisampleEXT, int internalFormat);
  // The same in another namespace's table of targets (an item's), which the context's own
  // look-ups never read.
  using TargetTable = std::unordered_map<std::string, std::shared_ptr<GLRenderTarget>>;
  std::shared_ptr<GLRenderTarget> CheckAndCreateRTTIn(TargetTable& table, const std::string& name, int width,
                                                      int height, unsigned int flags, int samples,
                                                      bool is_multisampleEXT, int internalFormat);

  // Frame targets and conversions of the frame input and output (kelo_context_frame.cpp,
  // yuv420_shaders.cpp). Sizes below 1 are refused with a log line and give null.
  std::shared_ptr<GLRenderTarget> QueryRtt(const std::string& name) const;
  // "g_rtt_context"; a host render target registered under that name is left as it is.
  std::shared_ptr<GLRenderTarget> SetRTTContext(int width, int height, int samples, bool multisampleEXT);
  void SetPingPongContext(int width, int height);
  std::shared_ptr<GLRenderTarget> SetInternalInputContext(int width, int height);
  std::shared_ptr<GLRenderTarget> SetNV21Context(int width, int height);
  void SetASYNCPipeLineContext(int width, int height, int count);
  // Draws texture over the current viewport; flip bit 4 mirrors x, 8 flips y; swap exchanges
  // red and blue. Depth, stencil and blending are off during the draw and put back after.
  void CopyTex(uint32_t texture, int external, int flips, int swap);
  // As above, sampled at (M (st - 0.5, 0, 1)).xy + 0.5 while the state is enabled (no flips).
  void CopyTex(uint32_t texture, int external, int flips, int swap, const mat_s& state);
  // Packed 4:2:0 texture (mode 0 NV21, 1 NV12, 2 I420, 3 I420 with U and V exchanged) into
  // "g_rtt_context_internal" at the working size, through the texture matrix when enabled.
  uint32_t RenderFrom420Texture(uint32_t texture, int width, int height, int mode);
  // RGBA texture packed into "g_rtt_nv21", which stays bound.
  void RenderTo420(uint32_t texture, int width, int height, int mode);
  // The frame image for the AI side, created zero-filled on first use.
  std::shared_ptr<TDetectorInputImage> GetTDetecInputImage();
  void create_bgra_buffer_pbo(int size);
  uint32_t get_bgra_buffer_pbo(bool current) const { return m_bgra_pbos[current ? 0 : 1]; }
  void swap_bgra_buffer_pbo() { std::swap(m_bgra_pbos[0], m_bgra_pbos[1]); }

  void ReleaseGLResources();
  void ReleaseGLResourcesSafe();
  void OnDeviceLost();
  void OnDeviceLostSafe();
  // Queued destruction of vkDestroyItem, carried out by the render calls and GL release.
  void QueueDestroyItem(int handle);
  void DestroyPendingItems();
  // A full collection of the script heap; finalizers run under their budget.
  void CollectScriptGarbage();

  // Binding.
  int BindItems(int target, const int* items, int count);
  int UnbindItems(int target, const int* items, int count);
  int UnbindAllItems(int target);
  int AvatarBindItems(int avatar, const int* items, int count);
  int AvatarUnbindItems(int avatar, const int* items, int count);
  int BindItemsToController(unsigned int handle, bool instance, const int* items, int count);
  int UnbindItemsFromController(unsigned int handle, bool instance, const int* items, int count);

  // Parameters.
  double ItemGetParamd(int handle, const char* name);
  int ItemSetParamd(int handle, const char* name, double value);
  std::vector<float> ItemGetParamfv(int handle, const char* name);
  std::vector<double> ItemGetParamdv(int handle, const char* name);
  int ItemSetParamdv(int handle, const char* name, const double* values, int count);
  std::string ItemGetParams(int handle, const char* name);
  int ItemSetParams(int handle, const char* name, const char* value);
  std::vector<unsigned char> ItemGetParamu8v(int handle, const char* name);
  int ItemSetParamu8v(int handle, const char* name, const unsigned char* values, int count);
  // Textures from host pixels.
  int CreateTexForItem(int handle, const char* name, const char* pixels, int width, int height);
  int DeleteTexForItem(int handle, const char* name);

  // Host settings the frame drivers and modules read; their exports set them under the global
  // mutex (core/api/api_settings.cpp, core/api/api_tracking.cpp).
  using HandGestureCallbackFn = void (*)(int);
  HandGestureCallbackFn HandGestureCallback() const { return m_hand_gesture_callback; }
  bool UseTexAsync() const { return m_tex_async; }
  bool RttCacheEnabled() const { return m_rtt_cache_enabled; }
  // Set by vkSetRenderPauseState (true at start); the full-path frame that finds it set
  // restarts its clock and clears it.
  bool RenderPauseFlag() const { return m_restart_clock; }
  void ClearRenderPauseFlag() { m_restart_clock = false; }
  // While false, a makeup item whose resources are loaded does not load them again.
  bool MakeupCoverResource() const { return m_makeup_cover; }
  int TongueTracking() const { return m_tongue_tracking; }
  uint64_t TrackFaceAIType() const { return m_track_face_ai_type; }


  // Core state.
  DukValue::jscontext m_jscontext;
  CRawItem* m_current_item = nullptr;
  // The item the call in progress answers (callItemAnswer); null outside an answer.
  CRawItem* m_answer_asker = nullptr;
  std::mutex m_gmutex;
  std::mutex m_lite_items_mutex;
  std::map<const CRawItem*, std::shared_ptr<DukValue>> m_item_scripts;
  // Properties the host sets on "Vantelisk" (vkSetForcePortraitMode's "force_portrait"): on the
  // library's realm and every item's, those made later included.
  void SetHostScriptValue(const std::string& name, int value);
  int HostScriptValue(const std::string& name) const;
  std::map<std::string, int> m_host_script_values;
  std::vector<std::shared_ptr<CRawItem>> m_items;
  std::map<int, std::shared_ptr<CRawLiteItem>> m_lite_items;
  std::map<std::string, std::shared_ptr<GLTechnique>> m_techniques;
  std::vector<int> m_pending_destroy;
  bool m_has_pending_destroy = false;

  // Frame input, AI input and output geometry.
  void (*m_hand_gesture_callback)(int) = nullptr;
  std::shared_ptr<TDetectorInputImage> m_tdetector_input;
  GLRenderTarget* rtt_before_msaa = nullptr;
  int m_max_samples = 0;
  uint32_t m_texid_raw_input = 0;
  // The latest skin-smoothed frame, as the smoothing passes publish it ("m_texid_beautified").
  uint32_t m_texid_beautified = 0;
  int m_is_bgra = 0;
  std::array<uint8_t*, 3> m_ai_planes{};
  int m_ai_width = 0;
  int m_ai_height = 0;
  std::array<int, 3> m_ai_strides{};
  int m_ai_input_flags = 0;  // the pixel-buffer flags of input format 7
  int m_ai_planar = 0;       // 0 one packed plane, 1 4:2:0 planes
  int m_ai_format = 0;
  // The AI image size of the frames tracking follows; a frame of another size starts it again.
  std::array<int, 2> m_tracked_size{};
  int m_shadow_map_size = 1024;
  uint32_t m_rgba_input_tex = 0;
  int m_host_fbo = 0;
  int m_rgba_input_w = 0;
  int m_rgba_input_h = 0;
  // Reads a texture of no target for a copy done as a blit.
  uint32_t m_copy_read_fbo = 0;
  int g_image_w = 0;
  int g_image_h = 0;
  std::array<int, 2> m_output_resolution{};
  std::array<int, 2> m_output_image_size{};
  std::array<int, 2> m_ar_size{};
  bool m_texid_raw_input_is_external = false;
  double m_enable_vwarp = 0.0;
  // A mask texture the beauty controller leaves for the next input image pass only.
  bool m_has_pending_mask_tex = false;
  uint32_t m_pending_mask_tex = 0;
  // Segmentation masks follow the face-shape warp; with faces, compose on the last face only.
  bool m_mask_warp_enabled = true;
  bool m_compose_after_last_face = false;
  bool m_item_native_impl = false;
  int m_current_face = 0;
  bool m_facewarp_done = false;
  // Cleared by the face stage before each face's FilterImage2 calls, set by one that inserted.
  bool m_filter_image2_rendered = false;
  bool m_input_rendered = false;
  int m_ar_rotation = 0;
  int m_ar_flags = 0;
  int m_mirror_flags = 0;
  int m_ar_flag_bit = 0;
  int m_device_orientation = 0;
  std::vector<uint32_t> m_ai_readback;
  std::array<int, 4> m_host_viewport{};
  int m_multisamples = 0;
  // The bundle path draws the frame straight into the host's framebuffer (m_host_fbo).
  bool m_render_to_out_fbo = false;
  int m_multisamples_used = 0;
  int m_frame_flags = 0;                // the render call's frame flags
  AvatarInfoInput m_avatar_info;        // format 12, copied from the host's record
  bool m_pbo_filled = false;            // the pixel-pack ring holds a read of the current size

  int m_crop_state = 0;
  std::vector<int> m_crop_pixels;
  int m_rotation_mode = 0;
  int m_device_age = 0;
  int m_tongue_tracking = 0;
  int m_tongue_model_loaded = 0;
  int m_output_kind = 0;
  std::array<int, 4> m_output_viewport{};
  float m_proj_far = 30000.f;
  float m_proj_near = 10.f;
  float m_proj_gl_far = 300.f;
  float m_proj_gl_near = 0.1f;
  bool m_in_frame = false;
  // The item the frame last gave the library's default GL state to; null at the frame's start.
  const CRawItem* m_gl_state_item = nullptr;
  // An item's callbacks may have changed GL state since the library's drawing last had its own.
  bool m_gl_state_dirty = false;
  uint64_t m_track_face_ai_type = 0;

  // Filter state of the segmentation, green-screen and skin passes: the segmentation filters the
  // library's own code keeps, then each item's own (modules/global/passes/kept_filters.h).
  BgSegFilterState m_bg_seg_filter;
  GreenScreenFilterState m_green_screen_filter;
  std::vector<std::unique_ptr<ItemKeptFilters>> m_item_filters;
  uint64_t m_frame_ai_type = 0;
  // The full-path frame's AI types; its spot-removal bit answers vkGetDelspotStatus.
  uint64_t m_render_ai_type = 0;
  SkinSegState m_skin_seg;

  // Conversion buffers and named GL objects.
  std::vector<uint8_t> m_yuv_upload;
  std::vector<uint8_t> m_yuv_readback;
  std::vector<uint8_t> m_output_readback;
  uint32_t m_quad_vao = 0;
  std::unordered_map<std::string, uint32_t> m_vbos;
  std::unordered_map<std::string, uint32_t> m_ebos;
  std::unordered_map<uint32_t, GLRenderTarget*> m_rtt_by_fbo;
  std::unordered_map<uint32_t, GLRenderTarget*> m_rtt_by_tex;
  TargetTable m_rtts;

  // Image-filter snippets and later state.
  ImageFilterState m_image_filter;
  int m_shadow_map_dirty = 0;
  int m_video_filters_done = 0;
  int m_tongue_face = 0;
  std::vector<float> m_tongue_results;
  std::array<uint32_t, 2> m_bgra_pbos{};
  int m_bgra_pbo_size = 0;
  int m_gl_error = 0;
  bool m_controller_inited = false;
  bool m_bundle_path_active = false;
  bool m_use_multibuffer = false;
  int m_async_index = 0;
  bool m_input_reset = true;
  bool m_tex_async = false;
  bool m_rtt_cache_enabled = false;
  int m_blur_state = 0;
  mat_s m_tex_mat;
  mat_s m_buf_mat;
  mat_s m_out_mat;
  MultiBuffer m_multi_buffer;
  bool m_beauty_state = false;
  int m_beauty_value = 0;

  // Entity-component state of item scenes.
  kelo::EntityManager* m_entity_manager = nullptr;
  std::shared_ptr<kelo::ScriptManager> m_script_manager;
  std::shared_ptr<kelo::TransformManagerImpl> m_transform_manager;
  std::shared_ptr<kelo::CollisionManager2D> m_collision_manager;
  std::shared_ptr<kelo::SpriteRenderManager> m_sprite_manager;
  std::shared_ptr<kelo::NameManager> m_name_manager;
  std::shared_ptr<kelo::StateManager> m_state_manager;
  std::shared_ptr<kelo::AnimCurvesManager> m_anim_curves_manager;
  std::map<int, std::map<std::string, std::shared_ptr<kelo::AnimCurvesClip>>> m_anim_clip_cache;
  std::map<int, std::vector<kelo::Entity>> m_scene_entities;
  std::map<kelo::Entity, int> m_entity_handles;
  // The full path's frame clock (core/frame/frame_clock.h), microseconds: the time taken at the
  // frame's script-global stage, the previous full-path frame's, their difference, and the
  // simulated time of the entity fixed steps. The fixed step and the most a frame catches up
  // are in seconds.
  int64_t m_frame_time = 0;
  int64_t m_prev_frame_time = 0;
  int64_t m_delta_time = 0;
  int64_t m_fixed_time = 0;
  float m_fixed_step = 0.02f;
  float m_max_fixed_lag = 0.1f;
  bool m_restart_clock = true;
  bool m_makeup_cover = true;
  int m_face_detect_mode = 1;
  // The beauty filter's previous skin mask for temporal smoothing; 0 for none.
  int m_texid_skin_mask_last = 0;

  // The library's own GL context, sharing the host's (kelo_context_glcontext.cpp).
  bool InitGLContext(void* shared);
  void* getInnerGLContext() const;
  bool makeCurrent();
  void makeLast();
  bool destroyInnerGLContext();
  static void* CurrentGLContext();
  GLContext* m_inner_gl_context = nullptr;

  // GL names queued for deletion on the GL thread, by kind; never destroyed, as the context.
  static std::vector<uint32_t>& g_gl_pending_discard_program;
  static std::vector<uint32_t>& g_gl_pending_discard_buffer;
  static std::vector<uint32_t>& g_gl_pending_discard_texture_obj;
  static std::vector<uint32_t>& g_gl_pending_discard_fbo;
  static std::vector<uint32_t>& g_gl_pending_discard_vao;

 private:
  // The first Destroy call of destroy-all and device loss, over every live item in table order.
  void CallDestroyOnAllItems();
  // Destroys every slot from 1 up, reading the slot count again before each step.
  void DestroyEveryHandle();
  void ClearItemTables();
  void DeletePendingGLObjectsOfDestroyAll();
};

// The library's state for the process. It is never destroyed: no exit handler runs an item's code,
// a finalizer or a GL call, whatever the host left alive and whether or not a context is current
// then. What a host ends it ends by its own calls (vkDestroyAllItems, vkOnDeviceLost).
extern KeloContext& g_context;
