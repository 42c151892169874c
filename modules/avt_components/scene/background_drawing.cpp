// Drawing a background: the cube, the flat image with its live texture or the sequence frame,
// and the shape layers; and giving its GL objects back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/background_renderer.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {

namespace {

// Uniform and program names, made once: a warm frame's writes build no text.
const std::string& kDefault = kelo::KeptText("default");
// This name and kDefault are keys into the renderer's program map, not uniforms.
const std::string& kPostProcessing = kelo::KeptText("USE_POSTPROCESSING");
// Key of the scene's shared white texture, the first fallback for a missing recolouring mask.
const std::string& kWhite = kelo::KeptText("white");
const std::string& kIsBgra = kelo::KeptText("is_bgra");
const std::string& kOffset = kelo::KeptText("offset");
const std::string& kSize = kelo::KeptText("size");
const std::string& kMatView = kelo::KeptText("mat_view");
const std::string& kMatProj = kelo::KeptText("mat_proj");
const std::string& kTexColor = kelo::KeptText("tex_color");
const std::string& kPannerSpeed = kelo::KeptText("panner_speed");
const std::string& kRotateOrigin = kelo::KeptText("rotate_origin");
const std::string& kRotateSpeed = kelo::KeptText("rotate_speed");
const std::string& kAnimTime = kelo::KeptText("anim_time");
const std::string& kIsMask = kelo::KeptText("is_mask");
const std::string& kUvTransform = kelo::KeptText("uv_transform");
const std::string& kEnableChangeColor = kelo::KeptText("enable_change_color");
const std::string& kChangeColorHsvi = kelo::KeptText("change_color_hsvi");
const std::string& kBrightShift = kelo::KeptText("bright_shift");
const std::string& kTexChangeMask = kelo::KeptText("tex_change_mask");
const std::string& kScreenSize = kelo::KeptText("screen_size");
const std::string& kThisTime = kelo::KeptText("this_time");
const std::string& kColStart = kelo::KeptText("col_start");
const std::string& kColEnd = kelo::KeptText("col_end");
const std::string& kAlphaStart = kelo::KeptText("alpha_start");
const std::string& kAlphaEnd = kelo::KeptText("alpha_end");
const std::string& kRadianStart = kelo::KeptText("radian_start");
const std::string& kRadianEnd = kelo::KeptText("radian_end");
const std::string& kStartProcess = kelo::KeptText("start_process");
const std::string& kColAlpha = kelo::KeptText("col_alpha");
const std::string& kUvDeltaStart = kelo::KeptText("uv_delta_start");
const std::string& kUvDeltaEnd = kelo::KeptText("uv_delta_end");
const std::string& kUvSampleTheta = kelo::KeptText("uv_sample_theta");
const std::string& kScaleStart = kelo::KeptText("scale_start");
const std::string& kScaleEnd = kelo::KeptText("scale_end");
const std::string& kCenterStart = kelo::KeptText("center_start");
const std::string& kCenterEnd = kelo::KeptText("center_end");
const std::string& kRadiusStart = kelo::KeptText("radius_start");
const std::string& kRadiusEnd = kelo::KeptText("radius_end");
const std::string& kThetaStart = kelo::KeptText("theta_start");
const std::string& kThetaEnd = kelo::KeptText("theta_end");
const std::string& kBoxLenStart = kelo::KeptText("box_len_start");
const std::string& kBoxLenEnd = kelo::KeptText("box_len_end");
const std::string& kWireDeltaStart = kelo::KeptText("wire_delta_start");
const std::string& kWireDeltaEnd = kelo::KeptText("wire_delta_end");
const std::string& kTexCol = kelo::KeptText("tex_col");
const std::string& kTexLookupTable = kelo::KeptText("tex_lookuptable");
// Indexed by corner, then 0 for the start and 1 for the end position. The array is allocated and
// not freed, so no destructor runs on it at exit.
const auto& kCorner = *new std::array<std::array<std::string, 2>, 3>{
    {{"pos0_start", "pos0_end"}, {"pos1_start", "pos1_end"}, {"pos2_start", "pos2_end"}}};

// Floor for a layer's period: the default of 0.00001, a zero and a negative period are all written
// as 0.0001.
constexpr float kMinAnimTime = 1e-4f;

using Shape = BackgroundAnimationLayer::Shape;

// Overwrites or inserts. emplace alone would leave the old value in place for a name already
// present, so a second frame would keep the first frame's values.
template <class Map, class Value>
void Assign(Map& map, const std::string& name, const Value& value) {
  if (auto it = map.find(name); it != map.end()) {
    it.value() = value;
  } else {
    map.emplace(name, value);
  }
}

// Material values outlive a draw, so a caller that wants a feature off must write its zero rather
// than leave the name out.
void SetVec4(Material& material, const std::string& name, const glm::vec4& value) {
  Assign(material.m_vec4_params, name, value);
  material.m_dirty = true;
}

// A lone number travels in x with the other three components zero; a pair, below, fills x and y.
void SetScalar(Material& material, const std::string& name, float value) {
  SetVec4(material, name, glm::vec4(value, 0.0f, 0.0f, 0.0f));
}

void SetPair(Material& material, const std::string& name, const glm::vec2& value) {
  SetVec4(material, name, glm::vec4(value, 0.0f, 0.0f));
}

// The kept width and height of a centred crop to the frame's aspect, then the margins; the whole
// texture when the switch is off or a size is not positive.
glm::vec4 CropToFrame(bool on, float W, float H, int w, int h) {
  // The comparisons are written so that a NaN frame size also yields the whole texture.
  if (!on || !(W > 0.0f && H > 0.0f) || w <= 0 || h <= 0) return {1.0f, 1.0f, 0.0f, 0.0f};
  const float tw = static_cast<float>(w), th = static_cast<float>(h);
  float ox = 0.0f, oy = 0.0f;
  // An image wider than the frame loses its sides, otherwise its top and bottom. A 200 by 100
  // image in a 100 by 100 frame gives ox = (1 - 0.5) * 0.5 = 0.25, so the result is {0.5, 1, 0.25,
  // 0}: the middle half is kept. A 100 by 200 image gives {1, 0.5, 0, 0.25}.
  if (tw / th > W / H) {
    ox = (1.0f - (W / tw) * th / H) * 0.5f;
  } else {
    oy = (1.0f - (H / th) * tw / W) * 0.5f;
  }
  return {1.0f - 2.0f * ox, 1.0f - 2.0f * oy, ox, oy};
}

// Chooses between the two flat programs. The flat draw and HidesWhatIsBehind both ask here, so the
// program tested for having been built is the one the draw would look up. The current lights may
// be null, in which case only the HDR and bloom settings count.
bool PostProcesses(const SceneParams& scene) {
  const auto& lights = scene.light_system.m_current_lights;
  return (lights && lights->enable_postprocess) || scene.enable_hdr || scene.enable_bloom > 0;
}

void Draw(Material& material, GLProgramNew& program, uint32_t vao, uint32_t indexBuffer, uint32_t indexType,
          uint32_t mode, uint32_t count) {
  // Programs are built on first use. The material's defines have to be handed over before
  // CreateProgram, since shader defines take effect at compilation; the uniform values follow once
  // the program exists.
  if (program.program == 0) {
    material.updateProgramDefines(program);
    program.CreateProgram();
  }
  material.updateProgram(program);
  program.SetVAO(vao);
  program.DrawElements(indexBuffer, indexType, mode, static_cast<int32_t>(count), nullptr);
  program.SetVAO(0);
}

}  // namespace

// Entry point of every draw, and the place where the material and the renderer's GL objects are
// made sure of. The draw methods it calls dereference both without a check, so they must not be
// called before this has run.
void BackgroundComponent::Render(SceneParams* scene, SpriteRenderer* renderer, double time_step) {
  if (!renderer) return;
  // Another kind of sprite renderer gives null here and the call ends without drawing.
  auto* background = dynamic_cast<BackgroundRenderer*>(renderer);
  if (!scene || !background) return;
  // ReleaseGLResources drops the material, so this also covers the first draw after a release.
  if (!material) material = std::make_shared<Material>();
  background->EnsureGLResources();
  if (is_3Dbg) {
    BackgroundRender3D(scene, background, time_step);
    return;
  }
  // The flat quads are drawn with culling off. The early returns inside the two draw methods come
  // back here, so culling is switched on again on those paths too. The cube has already returned
  // and leaves the setting alone.
  SetSpriteCulling(false);
  if (has_animation) {
    BackgroundRender2DAnimation(scene, background, time_step);
  } else {
    BackgroundRender2D(scene, background, time_step);
  }
  SetSpriteCulling(true);
}

// Answers from present state alone: it uploads no texture and builds no program, so the first
// frame of a background normally gives false. Each doubtful case must give false, because a wrong
// true would claim that visible things are covered. The live texture needs no test, as it is drawn
// over the main image.
bool BackgroundComponent::HidesWhatIsBehind(const SceneParams& scene, const BackgroundRenderer& renderer) const {
  if (is_3Dbg || has_animation || is_sequence_frame || m_mask || m_foreground || m_scissor_target || enable_change_color)
    return false;
  // Needs a texture that has a GL name already, has no change pending and is marked opaque.
  if (!main_tex || main_tex->getTex() == 0 || main_tex->dirty || !main_tex->opaque) return false;
  // Uses find, because operator[] would add an empty entry to the map and cannot be called on a
  // const one.
  const auto found = renderer.programs.find(PostProcesses(scene) ? kPostProcessing : kDefault);
  return found != renderer.programs.end() && found->second && found->second->program != 0;
}

// Draws the cube with the scene's view and projection matrices, placed and scaled by the offset
// and size UpdateParams read. The time step is unused and the animation clock stands still, so pan
// and rotation play no part here.
void BackgroundComponent::BackgroundRender3D(SceneParams* scene, BackgroundRenderer* renderer, double) {
  if (!main_tex) return;
  const uint32_t texture = main_tex->GetTexture(0, false);
  Material& m = *material;
  m.applyBlendRecipe(Material::BlendRecipe::kAlphaBlend);
  SetVec4(m, kIsBgra, glm::vec4(0.0f));
  SetVec4(m, kOffset, glm::vec4(bg_offset, 0.0f));
  SetVec4(m, kSize, glm::vec4(bg_size, 0.0f));
  m.setParameter(kMatView, scene->mat_view);
  m.setParameter(kMatProj, scene->mat_proj);
  Assign(m.m_textures, kTexColor, texture);
  Draw(m, *renderer->program3D, renderer->cubeVAO, renderer->cubeIBO, GL_UNSIGNED_SHORT, GL_TRIANGLES,
       renderer->cubeIndexCount);
}

// Expects the caller to have written offset, size, pan and rotation into the material already; it
// adds what depends on the texture and then draws. BackgroundRender2D calls it twice in one frame
// when there is both a main and a live image, so the crop is worked out anew for each texture's
// own size.
void BackgroundComponent::DrawQuad(SceneParams& scene, BackgroundRenderer& renderer, GLProgramNew& program,
                                   GLTexture& texture, int32_t frame) {
  Material& m = *material;
  SetVec4(m, kUvTransform,
          CropToFrame(scale_to_screen_aspect, scene.frame_width, scene.frame_height, texture.getWidth(),
                      texture.getHeight()));
  const Instance* instance = scene.instance_current.get();
  // Recolouring needs the component's switch and an instance whose head colour was overridden. In
  // all other cases the uniform is written as zero, since the material may still hold a 1 from an
  // earlier frame.
  if (enable_change_color && instance && instance->state && instance->state->head_color_overridden) {
    // The average colour is kept as 0 to 1 and is brought to the 0 to 255 range before conversion,
    // to match the target colour below.
    const glm::vec3 reference = RGB2HSV(average_color * 255.0f);
    // Blue is scaled by 255.5, as the recolouring shaders were tuned with.
    const glm::vec3 target = RGB2HSV(instance->state->targetHeadColor * glm::vec3(255.0f, 255.0f, 255.5f));
    SetVec4(m, kEnableChangeColor, {1.0f, 0.0f, 0.0f, 0.0f});
    SetVec4(m, kChangeColorHsvi, glm::vec4(target, 1.0f));
    // The difference of the two value components: positive when the target colour is brighter than
    // the image's average, negative when it is darker.
    SetScalar(m, kBrightShift, target.z - reference.z);
  } else {
    SetVec4(m, kEnableChangeColor, glm::vec4(0.0f));
  }
  Assign(m.m_textures, kTexColor, texture.GetTexture(frame, false));
  // The mask is written even with recolouring off, so the sampler does not keep a name from
  // before. The order is the component's own mask, the scene's shared white texture, then the
  // renderer's own white one.
  uint32_t mask = 0;
  if (change_color_mask) {
    mask = change_color_mask->GetTexture(0, false);
  } else if (auto it = scene.share_textures.find(kWhite); it != scene.share_textures.end() && it->second) {
    mask = it->second->GetTexture(0, false);
  } else {
    mask = renderer.WhiteTexture();
  }
  Assign(m.m_textures, kTexChangeMask, mask);
  Draw(m, program, renderer.quadVAO, 0, 0, GL_TRIANGLE_FAN, 4);
}

void BackgroundComponent::BackgroundRender2D(SceneParams* scene, BackgroundRenderer* renderer, double time_step) {
  // Moves on before any early return, so time passes for pan and rotation even in a frame where
  // nothing can be drawn.
  anim_clock = static_cast<float>(static_cast<double>(anim_clock) + time_step);
  Material& m = *material;
  m.applyBlendRecipe(Material::BlendRecipe::kAlphaBlend);
  const auto found = renderer->programs.find(PostProcesses(*scene) ? kPostProcessing : kDefault);
  if (found == renderer->programs.end() || !found->second) {
    KLOGE(LOG_MODULE_AVT, "{}: find no GL Program", "BackgroundRender2D");
    return;
  }
  GLProgramNew& program = *found->second;

  // A sequence is drawn without pan or rotation: speeds and time are written as zero and the
  // rotation origin as the centre. It takes its place from the live texture's offset and size, and
  // the main and live textures are not drawn.
  if (is_sequence_frame) {
    int32_t local = 0;
    GLTexture* texture = SelectSequenceFrame(frame_index, local);
    if (!texture) {
      KLOGE(LOG_MODULE_AVT, "BackgroundComponent::BackgroundRender2D: not find {} tex", frame_index);
      return;
    }
    SetVec4(m, kPannerSpeed, glm::vec4(0.0f));
    SetVec4(m, kRotateOrigin, {0.5f, 0.5f, 0.0f, 0.0f});
    SetVec4(m, kRotateSpeed, glm::vec4(0.0f));
    SetVec4(m, kAnimTime, glm::vec4(0.0f));
    SetVec4(m, kIsBgra, glm::vec4(0.0f));
    SetPair(m, kOffset, tex_live_offset);
    SetPair(m, kSize, tex_live_size);
    DrawQuad(*scene, *renderer, program, *texture, local);
    return;
  }

  if (!main_tex && !m_live_tex) return;
  GLBackend& backend = GLBackend::getInstance();
  // Kept so that the state can be put back after both images; otherwise later draws would go on
  // writing zero alpha.
  const BlendState found_blend = backend.blendState;
  if (m_zero_alpha) {
    // Colour blended as usual, destination alpha written as 0.
    BlendState zero = found_blend;
    RenderTargetBlend& t = zero.targets[0];
    t.srcColor = Kelo::kSrcAlpha;
    t.dstColor = Kelo::kOneMinusSrcAlpha;
    // Both alpha factors are zero, so the alpha written is source * 0 + destination * 0 = 0
    // whatever the image holds, while the colour still blends by the source alpha.
    t.srcAlpha = Kelo::kZero;
    t.dstAlpha = Kelo::kZero;
    PushBlendState(zero);
  }
  SetVec4(m, kIsBgra, glm::vec4(0.0f));
  SetPair(m, kPannerSpeed, panner_speed);
  SetPair(m, kRotateOrigin, rotate_origin);
  SetScalar(m, kRotateSpeed, rotate_speed);
  SetScalar(m, kAnimTime, anim_clock);
  SetScalar(m, kIsMask, m_mask ? 1.0f : 0.0f);
  // The main image fills the frame and goes first, so the live image lands on top. Both draws
  // share one material, which is why offset and size are written again before the second.
  if (main_tex) {
    SetVec4(m, kOffset, glm::vec4(0.0f));
    SetVec4(m, kSize, {1.0f, 1.0f, 0.0f, 0.0f});
    DrawQuad(*scene, *renderer, program, *main_tex, 0);
  }
  if (m_live_tex) {
    SetPair(m, kOffset, tex_live_offset);
    SetPair(m, kSize, tex_live_size);
    DrawQuad(*scene, *renderer, program, *m_live_tex, 0);
  }
  if (m_zero_alpha) PushBlendState(found_blend);
}

GLTexture* BackgroundComponent::SelectSequenceFrame(int32_t n, int32_t& local_frame) const {
  if (sequence_frames.empty()) return nullptr;
  const int32_t first = sequence_frames[0]->GetFrameCount();
  // With a single texture n is passed on unchanged, even beyond its frame count.
  if (first > n || sequence_frames.size() == 1) {
    local_frame = n;
    return sequence_frames[0].get();
  }
  int32_t total = first;
  for (size_t i = 1; i < sequence_frames.size(); ++i) {
    const int32_t count = sequence_frames[i]->GetFrameCount();
    // With textures of 10 and 20 frames, n = 15 fails the first test (10 > 15); then 10 + 20 > 15
    // holds, so the second texture is returned with local frame 15 - 10 = 5. The last texture also
    // takes any n past the end: n = 35 gives local frame 25.
    if (total + count > n || i + 1 == sequence_frames.size()) {
      local_frame = n - total;
      return sequence_frames[i].get();
    }
    total += count;
  }
  return nullptr;
}

// Draws the layers in list order, each with its own quad draw, so a later layer lies over an
// earlier one. They all read the one animation clock, which keeps them in step, while each has its
// own period. The material is shared, so a layer's values must all be written before its Draw.
void BackgroundComponent::BackgroundRender2DAnimation(SceneParams* scene, BackgroundRenderer* renderer,
                                                      double time_step) {
  anim_clock = static_cast<float>(static_cast<double>(anim_clock) + time_step);
  if (animation_layers.empty()) return;
  Material& m = *material;
  const GLProgramNew* previous = nullptr;
  uint32_t colour_written = 0, lookup_written = 0;
  for (const BackgroundAnimationLayer& layer : animation_layers) {
    // A layer of no shape the reader knew has nothing to draw.
    if (layer.shape == Shape::kNone) continue;
    GLProgramNew& program = *renderer->CheckAndGetAnimShapeProgram(
        layer.shape, layer.has_tex_lookup, layer.has_tex_col, layer.use_symmetry, layer.use_lookup_alpha,
        layer.use_process_sample, layer.use_binary_animation, layer.use_straght_sample);
    // The two remembered texture names hold only while consecutive layers use the same program.
    // After a change both go back to 0, meaning nothing written yet, and the next layer writes its
    // textures again.
    if (&program != previous) {
      previous = &program;
      colour_written = lookup_written = 0;
    }
    SetVec4(m, kScreenSize, {scene->frame_width, scene->frame_height, scene->input_width, scene->input_height});
    SetScalar(m, kAnimTime, std::max(layer.anim_time, kMinAnimTime));
    SetScalar(m, kThisTime, anim_clock);
    SetVec4(m, kOffset, glm::vec4(0.0f));
    SetVec4(m, kSize, {1.0f, 1.0f, 0.0f, 0.0f});
    SetVec4(m, kColStart, glm::vec4(layer.col_start, 0.0f));
    SetVec4(m, kColEnd, glm::vec4(layer.col_end, 0.0f));
    SetScalar(m, kAlphaStart, layer.alpha_start);
    SetScalar(m, kAlphaEnd, layer.alpha_end);
    SetScalar(m, kRadianStart, layer.radian_start);
    SetScalar(m, kRadianEnd, layer.radian_end);
    SetScalar(m, kStartProcess, layer.start_process);
    SetScalar(m, kColAlpha, layer.col_alpha);
    SetPair(m, kUvDeltaStart, layer.uv_delta_start);
    SetPair(m, kUvDeltaEnd, layer.uv_delta_end);
    SetScalar(m, kUvSampleTheta, layer.uv_sample_theta);
    SetPair(m, kScaleStart, layer.scale_start);
    SetPair(m, kScaleEnd, layer.scale_end);
    switch (layer.shape) {
      case Shape::kCircle:
      case Shape::kCircleWire:
      case Shape::kBox:
        SetPair(m, kCenterStart, layer.center_start);
        SetPair(m, kCenterEnd, layer.center_end);
        // Circles take a radius and leave the switch here; a box goes on to its angles and side
        // lengths.
        if (layer.shape != Shape::kBox) {
          SetScalar(m, kRadiusStart, layer.radius_start);
          SetScalar(m, kRadiusEnd, layer.radius_end);
          break;
        }
        SetScalar(m, kThetaStart, layer.theta_start);
        SetScalar(m, kThetaEnd, layer.theta_end);
        SetPair(m, kBoxLenStart, layer.box_len_start);
        SetPair(m, kBoxLenEnd, layer.box_len_end);
        break;
      case Shape::kTriangle:
      case Shape::kTriangleWire:
        // The second bound keeps a layer with fewer than three corners from being read past its
        // end.
        for (size_t i = 0; i < 3 && i < layer.vertices.size(); ++i) {
          SetPair(m, kCorner[i][0], layer.vertices[i].start);
          SetPair(m, kCorner[i][1], layer.vertices[i].end);
        }
        break;
      case Shape::kNone:
        break;
    }
    // Wire shapes need these values in addition to the circle or triangle geometry written above.
    if (layer.shape == Shape::kCircleWire || layer.shape == Shape::kTriangleWire) {
      SetPair(m, kWireDeltaStart, layer.wire_delta_start);
      SetPair(m, kWireDeltaEnd, layer.wire_delta_end);
    }
    // A texture that failed to load samples white, never a name left from another layer.
    if (layer.has_tex_col) {
      const uint32_t name = layer.tex_col ? layer.tex_col->GetTexture(0, false) : renderer->WhiteTexture();
      // The assignment inside the call records the name as it is written, so the next layer with
      // the same texture and program skips the map write.
      if (name != colour_written) Assign(m.m_textures, kTexCol, colour_written = name);
    }
    if (layer.has_tex_lookup) {
      const uint32_t name = layer.tex_lookup ? layer.tex_lookup->GetTexture(0, false) : renderer->WhiteTexture();
      if (name != lookup_written) Assign(m.m_textures, kTexLookupTable, lookup_written = name);
    }
    Draw(m, program, renderer->quadVAO, 0, 0, GL_TRIANGLE_FAN, 4);
  }
}

// Frees the GL side only: the texture objects stay in their containers, and the main and live
// textures that UpdateParams picked are reached through the map they came from.
void BackgroundComponent::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  for (auto& [name, texture] : textures)
    if (texture) texture->releaseGL();
  // Sequence frames are not in the map and need their own pass. They have no null test because the
  // loaders add a frame only after checking it; code that fills this vector must keep to that.
  for (const auto& texture : sequence_frames) texture->releaseGL();
  material.reset();
}

}  // namespace Controller
