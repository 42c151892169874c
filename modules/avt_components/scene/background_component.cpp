/*
 * Builds a background from a bundle or from a single image, turns its parameters into typed fields
 * and runs the clock of its image sequence. The bundle constructor reads the globals first,
 * because the sequence flag decides which images are loaded; it calls UpdateParams last, because
 * that picks the main and live textures out of the filled texture map. Sequence images sit apart
 * in their own vector, and the frames they hold add up to the length of the clock.
 * UpdateUVAnimation then moves the time and derives the frame index that the drawing code reads.
 */
#include "modules/avt_components/scene/background_component.h"

#include <cmath>
#include <cstdio>

#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/sprite_bundle_reads.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {

namespace {

// Frame 7 is looked up as "sequence/00007.png". The last number that fits is 99999, hence the
// limit below.
constexpr int kSequenceDigits = 5;
// Numbers wider than the digits would name other files.
constexpr int kMaxSequenceFrames = 100000;

}  // namespace

BackgroundComponent::BackgroundComponent(DukValue& description, bool use_low_resolution_tex) {
  InitComponentID(description);
  m_type = ComponentType::Background;
  const std::shared_ptr<CRawItem> item = BundleItemOf(description);
  if (!item)
    KLOGW(LOG_MODULE_AVT, "{}: the bundle (UUID = {}) names no item; the background stays empty",
          "BackgroundComponent::BackgroundComponent", m_uuid);

  const nlohmann::json globals = RawItemReadJsonNew(item.get(), "globals.json");
  const nlohmann::json* name = JsonMember(globals, "name");
  m_resource_name = name ? name->get<std::string>() : "unknow";
  if (const nlohmann::json* sequence = JsonMember(globals, "is_sequence_frame"))
    is_sequence_frame = sequence->get<float>() > 0.5f;

  // The member name becomes the key in the texture map, and UpdateParams looks for "tex_bg" and
  // "tex_live" among those keys. A sequence skips these images.
  ReadSpriteGlobals(globals, *this, [&](const std::string& member, const std::string& file) {
    if (!is_sequence_frame) LoadTexture(item.get(), file, member, use_low_resolution_tex);
  });
  // Numbered PNG files win, numbered WebP files are tried only when no PNG was found, and a single
  // "sequence.webp" comes last.
  if (is_sequence_frame) {
    LoadSequenceFrame(item.get(), kSequenceDigits, "sequence/", ".png");
    if (sequence_frames.empty()) LoadSequenceFrame(item.get(), kSequenceDigits, "sequence/", ".webp");
    if (sequence_frames.empty())
      if (auto texture = LoadLazyTexture(item.get(), "sequence.webp", false)) sequence_frames.push_back(texture);
  } else {
    LoadTexture(item.get(), "tex_cube_bg.dds", "tex_cube_bg", use_low_resolution_tex);
  }
  ReadMaterials(item.get());
  UpdateParams();
}

// Sets the main texture directly, since its key is the file name and not "tex_bg". A mask that
// fails to load stays null, and DrawQuad then binds a white one.
BackgroundComponent::BackgroundComponent(CRawItem* item, const std::string& tex_name, bool is_foreground,
                                         bool enable_change_color, const std::string& change_mask_name,
                                         glm::vec3 average_color)
    : enable_change_color(enable_change_color), average_color(average_color) {
  m_type = ComponentType::Background;
  m_uuid = static_cast<int32_t>(ControllerManager::GetUUID());
  InitComponentName("background");
  if ((main_tex = LoadLazyTexture(item, tex_name, true))) textures[tex_name] = main_tex;
  m_foreground = is_foreground;
  if (enable_change_color && (change_color_mask = LoadLazyTexture(item, change_mask_name, true)))
    textures[change_mask_name] = change_color_mask;
}

BackgroundComponent::~BackgroundComponent() = default;

// A failed load adds no entry, so an earlier texture under that key stays.
void BackgroundComponent::LoadTexture(CRawItem* item, const std::string& file, const std::string& key,
                                      bool use_small) {
  if (std::shared_ptr<GLTexture> texture = LoadSpriteTexture(item, file, use_small))
    textures[key] = std::move(texture);
}

void BackgroundComponent::LoadSequenceFrame(CRawItem* item, int digits, const std::string& prefix,
                                            const std::string& suffix) {
  char number[16];
  // Files 00000, 00001 and 00003 give two frames: the first gap ends the sequence.
  for (auto n = static_cast<int32_t>(sequence_frames.size()); n < kMaxSequenceFrames; ++n) {
    std::snprintf(number, sizeof number, "%0*d", digits, n);
    std::shared_ptr<GLTexture> texture = LoadLazyTexture(item, prefix + number + suffix, false);
    if (!texture) return;
    sequence_frames.push_back(std::move(texture));
  }
}

void BackgroundComponent::UpdateParams() {
  auto first = [&](const char* name, float fallback) { return GetParam(name, {fallback})[0]; };
  bg_size = {first("size_x_bg", 1000.0f), first("size_y_bg", 1000.0f), first("size_z_bg", 1000.0f)};
  bg_offset = {first("offset_x_bg", 0.0f), first("offset_y_bg", 0.0f), first("offset_z_bg", 0.0f)};
  tex_live_size = {first("size_x_tex_live", 1.0f), first("size_y_tex_live", 1.0f)};
  tex_live_offset = 2.0f * glm::vec2(first("offset_x_tex_live", 0.0f), first("offset_y_tex_live", 0.0f));
  is_3Dbg = first("is_3Dbg", 0.0f) > 0.5f;
  m_foreground = first("is_foreground", 0.0f) > 0.5f;
  fps = first("fps", 25.0f);
  scale_to_screen_aspect = first("scale_to_screen_aspect", 0.0f) > 0.5f;
  // Any positive value turns the mask on, while the other switches need more than 0.5.
  m_mask = first("is_mask", 0.0f) > 0.0f;

  // One texture may hold several frames, so the length is a sum over the textures. Rewinding keeps
  // the frame index from pointing past a new, shorter length.
  if (is_sequence_frame) {
    const int rate = static_cast<int>(fps + 0.5f);
    int32_t total = 0;
    for (const auto& texture : sequence_frames) {
      texture->SetFPS(rate);
      total += texture->GetFrameCount();
    }
    frame_count = total;
    sequence_time = 0.0;
    frame_index = 0;
    return;
  }
  if (is_3Dbg) {
    if (auto it = textures.find("tex_cube_bg"); it != textures.end()) main_tex = it->second;
    return;
  }
  if (auto it = textures.find("tex_bg"); it != textures.end()) main_tex = it->second;
  if (auto it = textures.find("tex_live"); it != textures.end()) m_live_tex = it->second;
}

void BackgroundComponent::UpdateUVAnimation(double time_step) {
  if (!is_sequence_frame || frame_count <= 0 || !(fps > 0.0f)) return;
  sequence_time += time_step;
  // In double, so a large rate or a long run cannot overflow an integer; a clock moved back
  // still gives a frame of the sequence.
  const double f = std::floor(static_cast<double>(fps) * sequence_time);
  const double count = frame_count;
  // At 25 frames a second, 50 frames and 2.0 seconds, f is 50: without looping frame 49 is held,
  // with looping the index returns to 0.
  if (!loop && f >= count) {
    frame_index = frame_count - 1;
    return;
  }
  double index = std::fmod(f, count);
  // fmod keeps the sign of f, so f = -1 with 50 frames becomes frame 49.
  if (index < 0.0) index += count;
  frame_index = static_cast<int32_t>(index);
}

float BackgroundComponent::GetAnimationProgress() {
  if (frame_count <= 0) return 0.0f;
  // At 25 frames a second and 0.5 seconds, 12.5 + 1 is floored to 13; over 50 frames that is 0.26.
  return static_cast<float>(std::floor(static_cast<double>(fps) * sequence_time + 1.0) / frame_count);
}

void BackgroundComponent::ResetAnimation() {
  sequence_time = 0.0;
  frame_index = 0;
  anim_clock = 0.0f;
}

}  // namespace Controller
