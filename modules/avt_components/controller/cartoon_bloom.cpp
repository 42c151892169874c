/*
 * Draws a glow over the avatar by running a fixed table of seventeen screen passes, each reading
 * the frame or targets that earlier rows wrote. Constant tables describe the programs, the targets
 * and the passes; from them MakeSets builds one set of uniforms per pass, once for the process,
 * with pointers to the values that change. Each call prepares the programs, makes or remakes the
 * scene's targets, then writes this frame's textures, sizes and coefficients into the sets as it
 * runs the passes in table order. The sets are shared by all scenes, so calls must not overlap.
 */
#include "modules/avt_components/controller/cartoon_bloom.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "modules/avt_components/controller/frame_states.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/screen_pass.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {
namespace {

namespace fs = frame_states;
using P = ControllerGlobalParams;

struct ProgramRow {
  const char* name;
  std::string P::*vertex;
  std::string P::*fragment;
};
// These values index kPrograms and kProgramNames, so a program added here needs its row at the
// same place.
enum Program { kBlur0, kBlur1, kBlur2, kDownsample, kBlur3, kBlur4, kBlur5, kBlur6, kBlur7, kAdd, kProgramCount };
constexpr ProgramRow kPrograms[kProgramCount] = {
    {"cbloom_0", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_1_fs},
    {"cbloom_1", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_2_fs},
    {"cbloom_2", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_3_fs},
    {"cbloom_downsample", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_4_fs},
    {"cbloom_3", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_5_fs},
    {"cbloom_4", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_6_fs},
    {"cbloom_5", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_7_fs},
    {"cbloom_6", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_8_fs},
    {"cbloom_7", &P::cartoon_bloom_1_vs, &P::cartoon_bloom_9_fs},
    {"cbloom_add", &P::cartoon_bloom_2_vs, &P::cartoon_bloom_10_fs},
};

// The scene's targets in the order they are made; size 0 follows the output. The output itself
// is wrapped as the last one.
struct TargetRow {
  const char* name;
  int32_t size;
};
constexpr int kTargetCount = 16;
constexpr int kFinal = kTargetCount;
constexpr int kFrame = -1;
constexpr TargetRow kTargets[kTargetCount] = {
    {"rt_preback", 0}, {"rt_temp", 0},    {"rt_temp2", 256}, {"rt_temp3", 256},  {"rt_temp4", 256}, {"rt_temp5", 256},
    {"rt_temp6", 128}, {"rt_temp7", 128}, {"rt_temp8", 128}, {"rt_temp9", 64},   {"rt_temp10", 64}, {"rt_temp11", 64},
    {"rt_temp12", 32}, {"rt_temp13", 32}, {"rt_temp14", 32}, {"rt_temp15", 256},
};

// A blur pass runs across first (with a shortened step), then along.
enum Scaler { kNoScaler, kAcross, kAlong };
struct Input {
  const char* name;
  int source;  // a target index, or kFrame
};
struct PassRow {
  Program program;
  int target;
  // The step is not always the target's: the downsample from target 5 (256) to target 6 (128) is
  // given 1/256, the texel of its source.
  float texel;  // 0: one over the target's own size
  Scaler scaler;
  std::array<Input, 4> inputs;
};
constexpr int kPassCount = 17;
constexpr float kOwnSize = 0.0f;
// Rows must keep an order in which each source is written before it is read. Row 0 brings the
// frame into target 0, and the last row reads it from there while drawing into the output, since
// GL leaves sampling a texture that is being drawn to undefined. Targets 5, 8, 11 and 14, the ends
// of the four blur sizes, meet in target 15.
constexpr PassRow kPasses[kPassCount] = {
    {kDownsample, 0, kOwnSize, kNoScaler, {{{"tex_color", kFrame}}}},
    {kBlur0, 1, kOwnSize, kNoScaler, {{{"tex_color", 0}}}},
    {kBlur0, 2, 1.0f / 256, kNoScaler, {{{"tex_color", 1}}}},
    {kBlur1, 3, 1.0f / 256, kNoScaler, {{{"tex_color", 2}}}},
    {kBlur2, 4, 1.0f / 256, kAcross, {{{"tex_color", 3}}}},
    {kBlur2, 5, 1.0f / 256, kAlong, {{{"tex_color", 4}}}},
    {kDownsample, 6, 1.0f / 256, kNoScaler, {{{"tex_color", 5}}}},
    {kBlur3, 7, 1.0f / 128, kAcross, {{{"tex_color", 6}}}},
    {kBlur4, 8, 1.0f / 128, kAlong, {{{"tex_color", 7}}}},
    {kDownsample, 9, 1.0f / 128, kNoScaler, {{{"tex_color", 8}}}},
    {kBlur5, 10, 1.0f / 64, kAcross, {{{"tex_color", 9}}}},
    {kBlur5, 11, 1.0f / 64, kAlong, {{{"tex_color", 10}}}},
    {kDownsample, 12, 1.0f / 64, kNoScaler, {{{"tex_color", 11}}}},
    {kBlur6, 13, 1.0f / 32, kAcross, {{{"tex_color", 12}}}},
    {kBlur6, 14, 1.0f / 32, kAlong, {{{"tex_color", 13}}}},
    {kBlur7,
     15,
     1.0f / 256,
     kNoScaler,
     {{{"tex_color_0", 5}, {"tex_color_1", 8}, {"tex_color_2", 11}, {"tex_color_3", 14}}}},
    {kAdd, kFinal, kOwnSize, kNoScaler, {{{"tex_main", 0}, {"tex_bloom", 15}}}},
};
// These are positions in kPasses and have to move with the rows when a pass is put in or taken
// out; otherwise MakeSets gives the special uniforms to the wrong pass.
constexpr int kThresholdPass = 3;
constexpr int kMergePass = 15;
constexpr int kCompositePass = 16;

// One pass's uniforms, keyed once; the frame rewrites the values in place.
struct PassSet {
  std::vector<float>& Slot(const char* name, std::vector<float> values) { return uniforms[name] = std::move(values); }

  PostProcessor::Uniforms uniforms;
  // These point at values inside uniforms. A copied PassSet would still point into the set it was
  // copied from, so the sets are built once and used in place.
  std::array<std::vector<float>*, 4> textures{};
  std::vector<float>* texel = nullptr;
  std::vector<float>* coeff = nullptr;
};

// Fills in what stays the same from frame to frame. Textures and own-size steps start at 0 and are
// overwritten by RunCartoonBloom before their pass is drawn.
std::array<PassSet, kPassCount> MakeSets() {
  std::array<PassSet, kPassCount> sets;
  for (int i = 0; i < kPassCount; ++i) {
    const PassRow& row = kPasses[i];
    PassSet& set = sets[i];
    for (size_t k = 0; k < row.inputs.size() && row.inputs[k].name; ++k)
      set.textures[k] = &set.Slot(row.inputs[k].name, {0.0f});
    set.texel = &set.Slot("texelsize", {row.texel, row.texel});
    if (row.scaler == kAcross) set.Slot("_scaler", {0.5625f, 0.0f});
    if (row.scaler == kAlong) set.Slot("_scaler", {0.0f, 1.0f});
  }
  PassSet& threshold = sets[kThresholdPass];
  threshold.Slot("_EnableLum", {1.0f});
  threshold.Slot("_Scaler", {1.06f});
  threshold.Slot("_Threshhold", {0.35f});
  sets[kMergePass].Slot("coeff", {0.24f, 0.24f, 0.28f, 0.225f});
  PassSet& composite = sets[kCompositePass];
  // The composite's texelsize has four values where the other passes have two: for a 720 x 1280
  // output, 1/720, 1/1280, 720 and 1280. Room is made here because the frame writes them by index.
  composite.texel->assign(4, 0.0f);
  composite.coeff = &composite.Slot("coeff", {0.0f, 0.0f, 0.0f});
  composite.Slot("texScaleOffset", {1.0f, 1.0f, 0.0f, 0.0f});
  composite.Slot("constrast", {1.1f});
  composite.Slot("exposure", {13.0f});
  composite.Slot("EdgeSharpness", {4.0f});
  composite.Slot("EdgeThreshold", {0.25f});
  composite.Slot("EdgeThresholdMin", {0.125f});
  return sets;
}

const auto& kProgramNames = *new std::array<std::string, kProgramCount>([] {
  std::array<std::string, kProgramCount> names;
  for (int i = 0; i < kProgramCount; ++i) names[i] = kPrograms[i].name;
  return names;
}());
const auto& kTargetNames = *new std::array<std::string, kTargetCount>([] {
  std::array<std::string, kTargetCount> names;
  for (int i = 0; i < kTargetCount; ++i) names[i] = kTargets[i].name;
  return names;
}());
const std::string& kFinalName = kelo::KeptText("rt_final");

// Depth tested less-or-equal and written; the stencil test as asked, selecting the avatar.
DepthStencilState CompositeState(bool stencil) {
  return fs::DepthState(true, true, stencil, kEqual, fs::kAvatarStencil, 0xFF);
}

}  // namespace

void RunCartoonBloom(SceneParams& s, ControllerGlobalParams& g, GLRenderTarget& output) {
  if (!s.enable_cartoon_bloom || !g.post_processor) return;
  PostProcessor& passes = *g.post_processor;
  for (int i = 0; i < kProgramCount; ++i)
    EnsureScreenPass(passes, kProgramNames[i], g.*kPrograms[i].vertex, g.*kPrograms[i].fragment);

  auto& targets = s.post_render_targets;
  const int32_t width = output.width, height = output.height;
  // A changed output size drops the fixed-size targets too, not just the two that follow it. When
  // the output goes from 720 x 1280 to 1080 x 1920, the stored size differs, all targets are
  // released, and the emptied map makes the lines below store the new size and create the targets
  // again.
  if (!targets.empty() &&
      (s.post_target_size.size() != 2 || s.post_target_size[0] != width || s.post_target_size[1] != height)) {
    for (auto& [name, target] : targets) {
      KLOGI(LOG_MODULE_AVT, "cartoon bloom release rt : {}", name);
      if (target) target->release();
    }
    targets.clear();
    KLOGI(LOG_MODULE_AVT, "cartoon bloom recreate rt");
  }
  if (targets.empty()) s.post_target_size.assign({width, height});
  // Map entries stay where they are while others are added.
  std::array<std::shared_ptr<RenderTarget>*, kTargetCount + 1> rt{};
  for (int i = 0; i < kTargetCount; ++i) {
    std::shared_ptr<RenderTarget>& slot = targets[kTargetNames[i]];
    if (!slot) {
      slot = std::make_shared<RenderTarget>();
      const int32_t size = kTargets[i].size;
      slot->create(size ? size : width, size ? size : height);
    }
    rt[i] = &slot;
  }

  const uint32_t frame = GLState::GetCurRttTex();
  fs::Apply(fs::OpaqueBlend());
  // The output is wrapped, never owned: its release deletes nothing.
  std::shared_ptr<RenderTarget>& final_target = targets[kFinalName];
  if (!final_target) final_target = std::make_shared<RenderTarget>();
  // Set on every call, since the output may be another object of the same size, which the size
  // check above does not notice.
  final_target->m_fbo = output.getFBO();
  final_target->m_width = width;
  final_target->m_height = height;
  final_target->m_created = false;
  rt[kFinal] = &final_target;

  static auto& sets = *new std::array<PassSet, kPassCount>(MakeSets());
  for (int i = 0; i < kPassCount; ++i) {
    const PassRow& row = kPasses[i];
    PassSet& set = sets[i];
    // Textures are written on every call because the sets are shared between scenes, each of which
    // has targets of its own.
    for (size_t k = 0; k < row.inputs.size() && row.inputs[k].name; ++k) {
      const int source = row.inputs[k].source;
      (*set.textures[k])[0] = TextureValue(source == kFrame ? frame : (*rt[source])->m_texture);
    }
    std::shared_ptr<RenderTarget>& target_slot = *rt[row.target];
    RenderTarget& target = *target_slot;
    if (row.texel == kOwnSize) {
      (*set.texel)[0] = 1.0f / static_cast<float>(target.m_width);
      (*set.texel)[1] = 1.0f / static_cast<float>(target.m_height);
    }
    const bool composite = i == kCompositePass;
    if (composite) {
      (*set.texel)[2] = static_cast<float>(target.m_width);
      (*set.texel)[3] = static_cast<float>(target.m_height);
      set.coeff->assign({s.cartoon_bloom_coef.x, s.cartoon_bloom_coef.y, s.cartoon_bloom_coef.z});
      // The stencil test is switched on here, after the blur targets have been drawn, and off
      // again after the loop.
      fs::Apply(CompositeState(true));
    }
    passes.PostProcessing(kProgramNames[row.program], target_slot, set.uniforms, !composite);
  }
  fs::Apply(CompositeState(false));
}

}  // namespace Controller
