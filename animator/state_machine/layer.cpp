#include "animator/state_machine/layer.h"

#include <algorithm>
#include <cmath>

#include "animator/base/json_value.h"
#include "animator/state_machine/animator_controller.h"
#include "utils/log.h"

namespace animator {
namespace {

// A step is used up when less than this is left.
constexpr float kUsedUpThreshold = 0.0001f;

rapidjson::Value MaskDump(Mask const& mask, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("maskor", rapidjson::Value(mask.maskor), document.GetAllocator());
  out.AddMember("mask", to_value(std::vector<int>(mask.mask.begin(), mask.mask.end()), document), document.GetAllocator());
  return out;
}

}  // namespace

Layer::Layer(std::string layerName, LayerType layerType)
    : name(std::move(layerName)),
      type(layerType),
      animation(std::make_shared<AnimationClip>("layerAnimation_" + name)),
      animation_tmp(layerType == LayerType::StateMachine ? std::make_shared<AnimationClip>("layerAnimationTmp_" + name)
                                                         : nullptr) {}

bool Layer::Register(AnimatorController* controller) {
  if (controller == nullptr) return false;
  animatorController = controller;
  return true;
}

void Layer::SetWeight(float value) { weight = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

void Layer::SetSpeed(float value) { speed = value > 0.0f ? value : 0.0f; }

void Layer::ResetMask(uint32_t index) {
  const auto it = masks.find(index);
  if (it == masks.end()) return;
  std::fill(it.value().mask.begin(), it.value().mask.end(), 0);
  it.value().maskor = 0;
}

void Layer::ResetMaskAll() {
  for (auto it = masks.begin(); it != masks.end(); ++it) ResetMask(it->first);
}

void Layer::Update(double step) {
  if (type != LayerType::StateMachine) {
    KLOGT(LOG_MODULE_ANIMATION, "(Update) this Layer type is NOT StateMachine");
    return;
  }
  deltaAnimTime = step;
  double elapsed = UpdateStateMachine(step);
  int count = 0;
  while (std::fabs(step - elapsed) > static_cast<double>(kUsedUpThreshold) && count < MAXNUMOFUPDATES) {
    elapsed += UpdateStateMachine(step - elapsed);
    ++count;
    KLOGT(LOG_MODULE_ANIMATION, "Repeat UpdateStateMachine NumberOfUpdates:{}, elapsedTime:{:.4f}, deltaAnimTime:{:.4f}", count,
          elapsed, step);
  }
  if (count >= MAXNUMOFUPDATES) {
    KLOGE(LOG_MODULE_ANIMATION, "deltaAnimTime is too large,Number Of Updates is over {} !!! please RESET this layer name={}",
          MAXNUMOFUPDATES, name);
  }
}

// The state machine's states and transitions come with their own classes; until a layer has
// them there is nothing to play, and the whole step counts as used.
double Layer::UpdateStateMachine(double time) { return time; }

void Layer::Reset() {
  if (animation) animation->Reset();
  if (type != LayerType::StateMachine) return;
  if (animation_tmp) animation_tmp->Reset();
  deltaAnimTime = 0.0;
}

rapidjson::Value Layer::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("animatorController uid",
                animatorController ? to_value(animatorController->uid, document) : empty_value(), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  out.AddMember("weight", to_value(weight, document), allocator);
  out.AddMember("speed", to_value(speed, document), allocator);
  out.AddMember("blending", to_value(to_string(blending), document), allocator);
  out.AddMember("deltaAnimTime", rapidjson::Value(deltaAnimTime), allocator);
  out.AddMember("animation", dump_or_empty(animation.get(), document, level), allocator);
  out.AddMember("animation_tmp", dump_or_empty(animation_tmp.get(), document, level), allocator);
  for (auto const& [index, mask] : masks) {
    out.AddMember(to_value("masks[" + std::to_string(index) + "]", document), MaskDump(mask, document), allocator);
  }
  return out;
}

nlohmann::json Layer::PrintSelf(DetailLevel level) {
  nlohmann::json out = {
      {"Base", Base::PrintSelf(level)},
      {"animatorController uid", animatorController ? nlohmann::json(animatorController->uid) : nlohmann::json()},
      {"name", valid_utf8(name)},
      {"type", to_string(type)},
      {"weight", weight},
      {"speed", speed},
      {"blending", to_string(blending)},
      {"deltaAnimTime", deltaAnimTime},
      {"animation", dump_or_empty(animation.get(), level)},
      {"animation_tmp", dump_or_empty(animation_tmp.get(), level)},
  };
  for (auto const& [index, mask] : masks) {
    out["masks[" + std::to_string(index) + "]"] = {{"maskor", mask.maskor}, {"mask", mask.mask}};
  }
  return out;
}

}  // namespace animator
