/*
 * Forwards the public sprite interface to an implementation that keeps its records in a dense
 * array, with a map from entity to slot beside it. Creation, removal and key changes only mark the
 * order dirty; update sorts the array before it advances the clips, and DrawAll then walks the
 * array as it stands. Drawing turns a record's current frame and its entity's world matrix into a
 * quad for the draw target. Sorting and removal move records between slots, so an Instance has to
 * be fetched again with getInstance after either.
 */
#include "core/ecs/sprite_render_manager.h"

#include <algorithm>

#include "core/ecs/screen_space.h"
#include "core/ecs/sprite_render_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace kelo {

// ---- facade ----

SpriteRenderManager::SpriteRenderManager() : impl_(std::make_unique<SpriteRenderManagerImpl>()) {}
// Defaulted here because the header only forward-declares SpriteRenderManagerImpl, and
// std::unique_ptr needs the complete type to delete it.
SpriteRenderManager::~SpriteRenderManager() = default;

bool SpriteRenderManager::hasComponent(Entity e) const { return impl_->hasComponent(e); }
SpriteRenderManager::Instance SpriteRenderManager::getInstance(Entity e) const { return impl_->getInstance(e); }
void SpriteRenderManager::create(Entity e) { impl_->create(e); }
void SpriteRenderManager::destroy(Entity e) { impl_->destroy(e); }
void SpriteRenderManager::setSprite(Instance i, const std::shared_ptr<SpriteClip>& c) { impl_->setSprite(i, c); }
void SpriteRenderManager::setFlipX(Instance i, bool f) { impl_->setFlipX(i, f); }
void SpriteRenderManager::setFlipY(Instance i, bool f) { impl_->setFlipY(i, f); }
bool SpriteRenderManager::getFlipX(Instance i) const { return impl_->getFlipX(i); }
bool SpriteRenderManager::getFlipY(Instance i) const { return impl_->getFlipY(i); }
void SpriteRenderManager::setSortingLayer(Instance i, uint8_t v) { impl_->setSortingLayer(i, v); }
void SpriteRenderManager::setOrderInLayer(Instance i, uint8_t v) { impl_->setOrderInLayer(i, v); }
uint8_t SpriteRenderManager::getSortingLayer(Instance i) const { return impl_->getSortingLayer(i); }
uint8_t SpriteRenderManager::getOrderInLayer(Instance i) const { return impl_->getOrderInLayer(i); }
void SpriteRenderManager::setMaterial(Instance i, Material* m) { impl_->setMaterial(i, m); }
void SpriteRenderManager::update(float dt) { impl_->update(dt); }
void SpriteRenderManager::Draw(Instance i, int q) { impl_->Draw(i, q); }
void SpriteRenderManager::DrawAll(int q) { impl_->DrawAll(q); }
void SpriteRenderManager::SetTransManager(const std::shared_ptr<TransformManager>& t) { impl_->SetTransManager(t); }
void SpriteRenderManager::SetStateManager(const std::shared_ptr<StateManager>& s) { impl_->SetStateManager(s); }
void SpriteRenderManager::SetDrawTarget(const std::shared_ptr<SpriteDrawTarget>& t) { impl_->SetDrawTarget(t); }
void SpriteRenderManager::setScreenSize(int w, int h) { impl_->setScreenSize(w, h); }
bool SpriteRenderManager::seekFrame(Instance i, const int& f) { return impl_->seekFrame(i, f); }
void SpriteRenderManager::pause(Instance i) { impl_->pause(i); }
void SpriteRenderManager::play(Instance i, const int& f) { impl_->play(i, f); }
uint32_t SpriteRenderManager::getFrameCount(Instance i) const { return impl_->getFrameCount(i); }
float SpriteRenderManager::getFPS(Instance i) const { return impl_->getFPS(i); }
void SpriteRenderManager::setScaleEx(Instance i, float s) { impl_->setScaleEx(i, s); }
float SpriteRenderManager::getScaleEx(Instance i) const { return impl_->getScaleEx(i); }

// ---- implementation ----

const std::string& SpriteRenderManagerImpl::SpriteVertexSource() {
  // The static reference is bound on the first call, so KeptText runs once. The shader turns the
  // vertical texture coordinate over: a uv.y of 0.25 is sampled at 0.75.
  static const std::string& text =
      kelo::KeptText("void main(){\ngl_Position=vec4(pos,0.01,1.0);\nst=vec2(uv.x,1.0-uv.y);}//xxx");
  return text;
}

const std::string& SpriteRenderManagerImpl::SpriteFragmentSource() {
  // The shader multiplies colour by alpha itself, which is what the Premultiplied blending chosen
  // in draw() expects: (1.0, 0.5, 0.0) at alpha 0.5 leaves as (0.5, 0.25, 0.0).
  static const std::string& text =
      kelo::KeptText("void main(){\n vec4 col = texture2D(tex,st); col.rgb = col.rgb*col.a;gl_FragColor=col;}");
  return text;
}

// Slot 0 is filled with a placeholder that belongs to no entity, so instance 0 can mean "no
// component" and real records start at 1. Loops over the records therefore begin at 1.
SpriteRenderManagerImpl::SpriteRenderManagerImpl() {
  records_.emplace_back();
  map_.max_load_factor(1.0f);
}

SpriteRenderManager::Instance SpriteRenderManagerImpl::getInstance(Entity e) const {
  auto it = map_.find(e);
  return it == map_.end() ? Instance() : it->second;
}

// A null entity is ignored, and a second create keeps the existing record with its clip and keys.
void SpriteRenderManagerImpl::create(Entity e) {
  if (e.isNull()) return;
  auto it = map_.find(e);
  if (it != map_.end()) {
    KLOGW(LOG_MODULE_ECS, "Entity:{} already comtains a Sprite component:{}", e, it->second);
  } else {
    // The slot number is taken before the append: with the placeholder and two sprites stored,
    // size is 3 and the new record lands in slot 3.
    const Instance i(static_cast<uint32_t>(records_.size()));
    records_.emplace_back().entity = e;
    map_.emplace(e, i);
  }
  KLOGD(LOG_MODULE_ECS, "create sprite entity:{}", e);
  // The new record sits at the end whatever its keys are, so the array needs sorting before it is
  // in drawing order again.
  orderDirty_ = true;
}

// Keeps the array dense by moving the last record into the freed slot. With slots 1 to 3 in use,
// destroying slot 1 moves record 3 there, points its entity at 1 and drops slot 3. An Instance of
// the moved sprite held from before no longer names it.
void SpriteRenderManagerImpl::destroy(Entity e) {
  auto it = map_.find(e);
  if (it != map_.end()) {
    const size_t i = it->second.asValue(), last = records_.size() - 1;
    if (i != last) {
      records_[i] = std::move(records_[last]);
      // Reads the entity from slot i after the move, so it is the moved sprite's entry that
      // changes; the entry of e is erased below.
      map_[records_[i].entity] = Instance(static_cast<uint32_t>(i));
    }
    records_.pop_back();
    map_.erase(e);
  }
  KLOGD(LOG_MODULE_ECS, "destroy sprite entity:{}", e);
  orderDirty_ = true;
}

// A null clip is accepted: the sprite then draws nothing and reports zero frames. Sprites given
// the same clip share its current frame and playing flag.
void SpriteRenderManagerImpl::setSprite(Instance i, const std::shared_ptr<SpriteClip>& clip) {
  if (valid(i)) records_[i.asValue()].clip = clip;
}

void SpriteRenderManagerImpl::setFlipX(Instance i, bool flip) {
  if (valid(i)) records_[i.asValue()].flipX = flip;
}

void SpriteRenderManagerImpl::setFlipY(Instance i, bool flip) {
  if (valid(i)) records_[i.asValue()].flipY = flip;
}

// Only marks the order; several key changes between two updates cost a single sort.
void SpriteRenderManagerImpl::setSortingLayer(Instance i, uint8_t layer) {
  if (!valid(i)) return;
  records_[i.asValue()].sortingLayer = layer;
  orderDirty_ = true;
}

void SpriteRenderManagerImpl::setOrderInLayer(Instance i, uint8_t order) {
  if (!valid(i)) return;
  records_[i.asValue()].orderInLayer = order;
  orderDirty_ = true;
}

// Sorts by layer first and by order within a layer, lowest first, so later sprites are drawn over
// earlier ones: layer 1 with order 200 comes before layer 2 with order 0. Sprites equal in both
// keys have no guaranteed relative order.
void SpriteRenderManagerImpl::sort() {
  // Starts past slot 0: the placeholder carries the default keys 127/127 and could otherwise end
  // up among the real records.
  std::sort(records_.begin() + 1, records_.end(), [](const SpriteComponent& a, const SpriteComponent& b) {
    return a.sortingLayer != b.sortingLayer ? a.sortingLayer < b.sortingLayer : a.orderInLayer < b.orderInLayer;
  });
  // Records have changed slots, so the map is rewritten to match; until this loop ends,
  // getInstance could return another entity's slot.
  for (size_t i = 1; i < records_.size(); ++i) map_[records_[i].entity] = Instance(static_cast<uint32_t>(i));
  orderDirty_ = false;
}

// Without both the transform and the state manager nothing happens, and a dirty order stays dirty
// for a later update.
void SpriteRenderManagerImpl::update(float dt) {
  if (!CheckResource()) return;
  // Sorting comes before the loop because it moves the records that the loop refers to.
  if (orderDirty_) sort();
  for (size_t i = 1; i < records_.size(); ++i) {
    SpriteComponent& r = records_[i];
    // A paused clip holds its frame.
    if (r.clip && r.clip->playing && IsActive(r.entity)) r.clip->getFrame(dt);
  }
}

bool SpriteRenderManagerImpl::IsActive(Entity e) const { return IsEntityActive(states_, e, ECS_STATE_SPRITE_RENDER); }

// Works out the corners in the frame's own units, scales them, and lets ScreenMapping place them
// with the world matrix, the quarter turns and the screen size.
SpriteQuad SpriteRenderManagerImpl::GenerateVBO(Instance i, const std::shared_ptr<TransformManager>& transforms,
                                                int quarterTurns) const {
  SpriteQuad out{};
  const SpriteClip* clip = clipOf(i);
  const SpriteFrame* frame = clip ? clip->currentFrame() : nullptr;
  if (!frame || !transforms) return out;
  const SpriteComponent& r = records_[i.asValue()];
  const glm::mat4& world = transforms->getWorldTransform(transforms->getInstance(r.entity));
  const ScreenMapping map(world, quarterTurns, screenWidth_, screenHeight_);
  // The screen-wide scale and the sprite's own factor multiply: 0.5 with a scaleEx of 3 gives 1.5,
  // so a quad edge at 40 becomes 60.
  const float k = screenScale_ * r.scaleEx;
  const float x0 = frame->quad[0] * k, y0 = frame->quad[1] * k, x1 = frame->quad[2] * k, y1 = frame->quad[3] * k;
  // Corners run around the rectangle, and s and t below follow the same sequence so that a texture
  // corner stays with its quad corner.
  const glm::vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const float s[4] = {frame->texRect[0], frame->texRect[2], frame->texRect[2], frame->texRect[0]};
  const float t[4] = {frame->texRect[1], frame->texRect[1], frame->texRect[3], frame->texRect[3]};
  // A vertex takes four floats, x, y, s and t; vertex 2 fills elements 8 to 11.
  for (int v = 0; v < 4; ++v) {
    const glm::vec2 p = map.map(corners[v]);
    out[v * 4 + 0] = p.x;
    out[v * 4 + 1] = p.y;
    out[v * 4 + 2] = s[v];
    out[v * 4 + 3] = t[v];
  }
  return out;
}

// Expects a slot number already checked by the caller, since it indexes the array directly.
void SpriteRenderManagerImpl::draw(uint32_t i, const std::shared_ptr<TransformManager>& transforms, int quarterTurns) {
  SpriteComponent& r = records_[i];
  const SpriteFrame* frame = r.clip ? r.clip->currentFrame() : nullptr;
  if (!frame || !target_) return;  // nothing to show
  // The material is created once and stays in the record, so it moves along with the sprite when
  // slots change.
  if (!r.material) {
    r.material = std::make_shared<Material>(SpriteVertexSource(), SpriteFragmentSource(), BlendingMode::Premultiplied);
  }
  const SpriteQuad quad = GenerateVBO(Instance(i), transforms, quarterTurns);
  target_->DrawSprite(r.entity, frame->textureIndex, quad, *r.material);
}

// Draws one sprite without looking at its active flags and without opening a batch, unlike
// DrawAll.
void SpriteRenderManagerImpl::Draw(Instance i, int quarterTurns) {
  std::shared_ptr<TransformManager> transforms = transforms_.lock();
  if (!valid(i) || !transforms) return;
  draw(i.asValue(), transforms, quarterTurns);
}

void SpriteRenderManagerImpl::DrawAll(int quarterTurns) {
  // The target must be present before the batch is built, because Batch dereferences it at once.
  if (!CheckResource() || !target_) return;
  std::shared_ptr<TransformManager> transforms = transforms_.lock();
  if (!transforms) return;
  // The GL state captured by BeginBatch is restored however the batch ends.
  struct Batch {
    SpriteDrawTarget& target;
    explicit Batch(SpriteDrawTarget& t) : target(t) { target.BeginBatch(); }
    ~Batch() { target.EndBatch(); }
  } batch(*target_);
  for (size_t i = 1; i < records_.size(); ++i) {
    if (IsActive(records_[i].entity)) draw(static_cast<uint32_t>(i), transforms, quarterTurns);
  }
}

void SpriteRenderManagerImpl::setScreenSize(int width, int height) {
  // A size that is not positive is ignored and the previous size and scale stay in force.
  if (width <= 0 || height <= 0) return;
  screenWidth_ = float(width);
  screenHeight_ = float(height);
  KLOGD(LOG_MODULE_ECS, "{}({},{})", "setScreenSize", width, height);
  screenScale_ = ScreenScaleFor(width, height);
}

// A negative frame becomes a very large unsigned number here, so seek treats it as one past the
// end. The result is false too when there is no clip.
bool SpriteRenderManagerImpl::seekFrame(Instance i, const int& frame) {
  SpriteClip* clip = clipOf(i);
  return clip && clip->seek(static_cast<uint32_t>(frame));
}

void SpriteRenderManagerImpl::pause(Instance i) {
  if (SpriteClip* clip = clipOf(i)) clip->playing = false;
}

// A negative frame means "resume without seeking"; zero or more seeks first and then starts the
// clip.
void SpriteRenderManagerImpl::play(Instance i, const int& frame) {
  SpriteClip* clip = clipOf(i);
  if (!clip) return;
  // A frame past the end is refused like a negative one; the clip resumes where it is.
  if (frame >= 0) clip->seek(static_cast<uint32_t>(frame));
  clip->playing = true;
}

// Zero stands for an invalid instance, a missing clip and a clip without frames alike.
uint32_t SpriteRenderManagerImpl::getFrameCount(Instance i) const {
  const SpriteClip* clip = clipOf(i);
  return clip ? static_cast<uint32_t>(clip->frames.size()) : 0;
}

float SpriteRenderManagerImpl::getFPS(Instance i) const {
  const SpriteClip* clip = clipOf(i);
  return clip ? clip->fps : 0.0f;
}

void SpriteRenderManagerImpl::setScaleEx(Instance i, float scale) {
  if (valid(i)) records_[i.asValue()].scaleEx = scale;
}

}  // namespace kelo
