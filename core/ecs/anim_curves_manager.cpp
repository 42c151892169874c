/*
 * Plays weighted curve clips on entities and writes the resulting 2-D matrix to the transform
 * manager. The facade forwards to the implementation, which keeps components in a dense array and
 * finds them through an entity map. A component is created first, then given clips; OnAwake must
 * capture the base transform before update runs, because each update builds its matrix from that
 * base. For each active entity, update advances the clock, blends the clips and applies the
 * result.
 */
#include "core/ecs/anim_curves_manager.h"

#include <cmath>

#include "core/ecs/anim_curves_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager.h"
#include "utils/log.h"

namespace kelo {

// ---- facade ----

AnimCurvesManager::AnimCurvesManager() : impl_(std::make_unique<AnimCurvesManagerImpl>()) {}
AnimCurvesManager::~AnimCurvesManager() = default;

bool AnimCurvesManager::hasComponent(Entity e) const { return impl_->hasComponent(e); }
AnimCurvesManager::Instance AnimCurvesManager::getInstance(Entity e) const { return impl_->getInstance(e); }
void AnimCurvesManager::create(Entity e) { impl_->create(e); }
void AnimCurvesManager::destroy(Entity e) { impl_->destroy(e); }
void AnimCurvesManager::addClip(Instance i, std::shared_ptr<AnimCurvesClip> clip, const KeyFrameBlendParam& p) {
  impl_->addClip(i, std::move(clip), p);
}
std::vector<std::string> AnimCurvesManager::getBindedClipIDs(Instance i) const { return impl_->getBindedClipIDs(i); }
void AnimCurvesManager::activeClip(Instance i, std::string name) { impl_->activeClip(i, name); }
void AnimCurvesManager::deactiveClip(Instance i, std::string name) { impl_->deactiveClip(i, name); }
void AnimCurvesManager::update(float elapsedMs) { impl_->update(elapsedMs); }
void AnimCurvesManager::OnAwake() { impl_->OnAwake(); }
void AnimCurvesManager::SetTransManager(const std::shared_ptr<TransformManager>& t) { impl_->SetTransManager(t); }
void AnimCurvesManager::SetStateManager(const std::shared_ptr<StateManager>& s) { impl_->SetStateManager(s); }

// ---- implementation ----

AnimCurvesManagerImpl::AnimCurvesManagerImpl() {
  // Slot 0 is a placeholder that no entity owns, so index 0 can mean "no component" and real ones
  // start at 1.
  components_.emplace_back();
  map_.max_load_factor(1.0f);
}

AnimCurvesManagerImpl::~AnimCurvesManagerImpl() = default;

AnimCurvesManager::Instance AnimCurvesManagerImpl::getInstance(Entity e) const {
  auto it = map_.find(e);
  return it == map_.end() ? Instance() : it->second;
}

// A null entity is ignored, and a second create keeps the existing component with its clips and
// time.
void AnimCurvesManagerImpl::create(Entity e) {
  if (e.isNull()) return;
  auto it = map_.find(e);
  if (it != map_.end()) {
    KLOGW(LOG_MODULE_ECS, "Entity:{} already comtains a AnimCurves component:{}", e, it->second);
    return;
  }
  const Instance i(static_cast<uint32_t>(components_.size()));
  components_.emplace_back().entity = e;
  map_.emplace(e, i);
}

// Fills the gap with the last component to keep the array dense. With indices 1 to 3 in use,
// destroying 1 moves 3 into slot 1, so an Instance obtained earlier can be out of date after this
// call.
void AnimCurvesManagerImpl::destroy(Entity e) {
  auto it = map_.find(e);
  if (it == map_.end()) return;
  const size_t i = it->second.asValue(), last = components_.size() - 1;
  if (i != last) {
    components_[i] = std::move(components_[last]);
    // The moved component's map entry must follow it, or lookups for that entity would still give
    // its old index.
    map_[components_[i].entity] = Instance(static_cast<uint32_t>(i));
  }
  components_.pop_back();
  map_.erase(e);
}

void AnimCurvesManagerImpl::addClip(Instance i, std::shared_ptr<AnimCurvesClip> clip,
                                    const KeyFrameBlendParam& param) {
  if (!valid(i)) return;
  components_[i.asValue()].bindings.emplace_back(std::move(clip), param);
}

std::vector<std::string> AnimCurvesManagerImpl::getBindedClipIDs(Instance i) const {
  std::vector<std::string> names;
  if (!valid(i)) return names;
  // A binding without a clip yields an empty name, so positions in the list match the bindings.
  for (const auto& [clip, param] : components_[i.asValue()].bindings) names.push_back(clip ? clip->name : "");
  return names;
}

// Only the first binding with the name changes; later clips of the same name keep their flag, and
// an unknown name does nothing.
void AnimCurvesManagerImpl::setClipActive(Instance i, const std::string& name, bool active) {
  if (!valid(i)) return;
  for (auto& [clip, param] : components_[i.asValue()].bindings) {
    if (clip && clip->name == name) {
      param.active = active;
      return;
    }
  }
}

bool AnimCurvesManagerImpl::IsActive(Entity e) const { return IsEntityActive(states_, e, ECS_STATE_ANIM_CURVES); }

void AnimCurvesManagerImpl::update(float elapsedMs) {
  for (size_t k = components_.size(); k-- > 0;) {
    const Instance i(static_cast<uint32_t>(k));
    // The clock of an inactive entity stands still, so its clips resume where they stopped.
    if (!IsActive(components_[k].entity)) continue;
    update2d(i, elapsedMs);
    applyAnim2d(i);
  }
}

namespace {

// Adds the sample of channel c to the accumulator; true when the channel counts as animated.
template <typename T>
bool Accumulate(const AnimCurvesClip& clip, eKeyFrameSeniorType c, float progress, float ratio, T& sum) {
  auto it = clip.packs.find(c);
  if (it == clip.packs.end() || !it->second) return false;
  // A pack of another value type marks the channel and adds nothing.
  if (const auto* pack = dynamic_cast<const SampleFramePack<T>*>(it->second.get())) {
    sum += pack->GetDataByProcess(progress) * ratio;
  }
  return true;
}

}  // namespace

void AnimCurvesManagerImpl::update2d(Instance i, float elapsedMs) {
  if (!valid(i)) return;
  AnimCurvesComponent& c = components_[i.asValue()];
  // Advances even when no clip is active, so a clip switched on later joins at the shared time and
  // not at its first frame.
  c.time += static_cast<double>(elapsedMs);
  float angle = 0.0f;
  glm::vec2 translation(0.0f), scale(0.0f);
  bool rotated = false, translated = false, scaled = false;
  for (const auto& [clip, param] : c.bindings) {
    // Skipping a clip of negligible weight also keeps its channels from being marked, so the base
    // values stay in use.
    if (!clip || !param.active || std::fabs(param.blendRatio) < 0.001f) continue;
    const float p = clip->GetProcessByTime(c.time);
    const float w = param.blendRatio;
    rotated |= Accumulate(*clip, KEY_FRAME_ROTATION, p, w, angle);
    translated |= Accumulate(*clip, KEY_FRAME_TRANSLATION, p, w, translation);
    scaled |= Accumulate(*clip, KEY_FRAME_SCALE, p, w, scale);
  }
  const glm::mat4& b = c.base;
  // Scale multiplies the base, whereas an animated translation replaces it: base x scale 2 with a
  // sampled sum of 1.5 gives 3.
  const float sx = scaled ? b[0][0] * scale.x : b[0][0];
  const float sy = scaled ? b[1][1] * scale.y : b[1][1];
  const glm::vec2 t = translated ? translation : glm::vec2(b[3][0], b[3][1]);
  const float a = rotated ? angle : 0.0f;
  const float cs = std::cos(a), sn = std::sin(a);
  glm::mat4& m = c.animated;
  m = glm::mat4(1.0f);
  // glm matrices are column-major, so these are the rotated x and y axes, each multiplied by its
  // own scale.
  m[0] = glm::vec4(sx * cs, sx * sn, 0.0f, 0.0f);
  m[1] = glm::vec4(-sy * sn, sy * cs, 0.0f, 0.0f);
  m[3] = glm::vec4(t, 0.0f, 1.0f);
}

// Does nothing once the transform manager is gone, as only a weak reference to it is held.
void AnimCurvesManagerImpl::applyAnim2d(Instance i) {
  if (!valid(i)) return;
  std::shared_ptr<TransformManager> transforms = transforms_.lock();
  if (!transforms) return;
  const AnimCurvesComponent& c = components_[i.asValue()];
  transforms->setTransform(transforms->getInstance(c.entity), c.animated);
}

void AnimCurvesManagerImpl::OnAwake(Instance i) {
  if (!valid(i)) return;
  std::shared_ptr<TransformManager> transforms = transforms_.lock();
  if (!transforms) return;
  AnimCurvesComponent& c = components_[i.asValue()];
  // Calling this again after an update takes the animated transform as the new base, so scale
  // animation would compound.
  c.base = transforms->getTransform(transforms->getInstance(c.entity));
}

void AnimCurvesManagerImpl::OnAwake() {
  for (size_t k = components_.size(); k-- > 0;) OnAwake(Instance(static_cast<uint32_t>(k)));
}

}  // namespace kelo
