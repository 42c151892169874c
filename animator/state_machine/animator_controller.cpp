/*
 * Keeps the clock of a layered animation player, steps its layers and blends their clips into the
 * target pairs. Update moves the time base and then the state-machine layers; MixLayer hands the
 * layers' clips to the pairs, so a frame calls Update first. Layers, parameters and pairs are
 * stored by uid, look-ups give out weak pointers, and a failed add returns 0. The mixing order is
 * a list of uids taken from the creation order or from a list of names, and it is rebuilt when a
 * layer is added or removed or the names change.
 */
#include "animator/state_machine/animator_controller.h"

#include <algorithm>

#include "animator/base/host_clock.h"
#include "animator/base/json_value.h"
#include "animator/state_machine/state.h"
#include "utils/log.h"

namespace animator {
namespace {

// The first live entry of a map whose object has the name, in map order.
template <typename Map>
typename Map::const_iterator FindByName(Map const& map, std::string_view name) {
  // The maps are keyed by uid, so a name costs a walk over the entries; null entries are skipped
  // before their name is read.
  return std::find_if(map.begin(), map.end(), [&](auto const& entry) { return entry.second && entry.second->name == name; });
}

template <typename Map>
std::weak_ptr<typename Map::mapped_type::element_type> Weak(Map const& map, typename Map::const_iterator it) {
  // A failed search becomes an empty weak pointer, so callers need no separate found flag. The
  // iterator must come from this same map.
  if (it == map.end()) return {};
  return it->second;
}

void EraseFirst(std::vector<uint32_t>& list, uint32_t uid) {
  const auto it = std::find(list.begin(), list.end(), uid);
  if (it != list.end()) list.erase(it);
}

}  // namespace

void AnimatorController::Update(double time) {
  // The clock goes first because the layers are stepped by delta_time.
  AdvanceClock(*this, time);
  for (auto const& [uid, layer] : layers) {
    // Layers of other types are skipped here; their own Update would only write a log line.
    if (layer && layer->GetType() == LayerType::StateMachine) layer->Update(delta_time);
  }
}

// NaN fails the comparison and so ends up as 0, just like -1.5 does.
void AnimatorController::SetSpeed(float value) { speed = value > 0.0f ? value : 0.0f; }

void AnimatorController::SetLayerOrderName(std::vector<std::string> const& names) {
  layerOrderName.clear();
  for (auto const& name : names) {
    // A repeated name would put its layer into layerOrder twice and MixLayer would apply it twice:
    // b, a, b is stored as b, a. Names are not checked against the layers, so one may be set
    // before its layer is added.
    if (std::find(layerOrderName.begin(), layerOrderName.end(), name) == layerOrderName.end()) layerOrderName.push_back(name);
  }
  ApplyLayerOrderName();
}

// Once names are set, a layer that is not named drops out of the mix. With layers A, B and C and
// the names C, A the order is C, A: B is still stepped by Update but reaches no pair. Names
// without a layer are passed over and stay in layerOrderName for a later add.
void AnimatorController::ApplyLayerOrderName() {
  if (layerOrderName.empty()) {
    layerOrder = layerOrderOrigin;
    return;
  }
  layerOrder.clear();
  for (auto const& name : layerOrderName) {
    const auto it = FindByName(layers, name);
    if (it != layers.end()) layerOrder.push_back(it->first);
  }
}

std::weak_ptr<Layer> AnimatorController::GetLayerByName(std::string_view name) {
  return Weak(layers, FindByName(layers, name));
}

void AnimatorController::MixLayer() {
  // Layers form the outer loop, so a pair receives them in layerOrder and a later layer works on
  // the result of the earlier ones. Moving a layer in the order can therefore change the final
  // pose.
  for (const uint32_t uid : layerOrder) {
    const auto it = layers.find(uid);
    if (it == layers.end() || !it->second) continue;
    Layer const& layer = *it->second;
    const float weight = layer.GetWeight();
    const AnimationClip* clip = layer.animation.get();
    for (auto const& [pairUid, pair] : pairs) {
      if (!pair) continue;
      // A layer with any other blending value changes no pair.
      if (layer.GetBlending() == BlendingType::Override) {
        pair->Lerp(clip, weight, layer.masks, 0);
      } else if (layer.GetBlending() == BlendingType::Additive) {
        pair->Additive(clip, weight, layer.masks, 0);
      }
    }
  }
}

void AnimatorController::Reset() {
  // With the mark set, the next Update takes its time as the new base instead of making one large
  // step from 0.
  pausemark = true;
  start_time = current_time = anim_time = last_anim_time = delta_time = 0.0;
  for (auto const& [uid, layer] : layers) {
    if (layer) layer->Reset();
  }
  for (auto const& [uid, param] : params) {
    if (param) param->Reset();
  }
}

uint32_t AnimatorController::AddParam(std::shared_ptr<Param> param) {
  if (!param) return 0;
  if (FindByName(params, param->name) != params.end()) {
    KLOGE(LOG_MODULE_ANIMATION, "DO NOT ADD SAME NAME PARAM!!!");
    return 0;
  }
  // Read before the move below, which leaves param empty.
  const uint32_t uid = param->uid;
  params.insert({uid, std::move(param)});
  return uid;
}

std::weak_ptr<Param> AnimatorController::GetParamByName(std::string const& name) { return Weak(params, FindByName(params, name)); }

std::weak_ptr<Param> AnimatorController::GetParam(uint32_t uid) {
  // find is used because operator[] would insert an empty entry for an unknown uid.
  const auto it = params.find(uid);
  if (it == params.end()) return {};
  return it->second;
}

// Conditions hold their parameter weakly. When its last owner lets go, their Compare returns true,
// so a removal can open transitions that were blocked.
bool AnimatorController::RemoveParam(uint32_t uid) { return params.erase(uid) > 0; }

bool AnimatorController::RemoveParamByName(std::string const& name) {
  const auto it = FindByName(params, name);
  if (it == params.end()) return false;
  params.erase(it);
  return true;
}

void AnimatorController::GetAllParams(std::vector<std::weak_ptr<Param>>& out) {
  out.clear();
  for (auto const& [uid, param] : params) out.push_back(param);
}

uint32_t AnimatorController::AddLayer(std::shared_ptr<Layer> layer) {
  if (!layer) return 0;
  if (FindByName(layers, layer->name) != layers.end()) {
    KLOGE(LOG_MODULE_ANIMATION, "DO NOT ADD SAME NAME LAYER!!!");
    return 0;
  }
  // The layer learns its controller before it is stored, so a refused layer leaves the map and the
  // order lists untouched.
  if (!layer->Register(this)) return 0;
  const uint32_t uid = layer->uid;
  layers.insert({uid, std::move(layer)});
  layerOrderOrigin.push_back(uid);
  // This has to follow the insert, because names are looked up in layers. If layerOrderName
  // already lists the new layer, it takes that place; if other names are set, it is stored but not
  // mixed.
  ApplyLayerOrderName();
  return uid;
}

bool AnimatorController::RemoveLayer(uint32_t uid) {
  if (layers.erase(uid) == 0) {
    KLOGW(LOG_MODULE_ANIMATION, "layers do not exist uid: {}", uid);
    return false;
  }
  // The creation order is cleaned before it may be copied into layerOrder. layerOrderName keeps
  // the name, so a new layer with the same name gets the old place back.
  EraseFirst(layerOrderOrigin, uid);
  ApplyLayerOrderName();
  return true;
}

bool AnimatorController::RemoveLayerByName(std::string const& name) {
  const auto it = FindByName(layers, name);
  if (it == layers.end()) {
    KLOGW(LOG_MODULE_ANIMATION, "layers do not exist name: {}", name);
    return false;
  }
  // The uid is passed by value, so erasing the entry does not disturb it.
  return RemoveLayer(it->first);
}

std::weak_ptr<Layer> AnimatorController::GetLayer(uint32_t uid) {
  const auto it = layers.find(uid);
  if (it == layers.end()) return {};
  return it->second;
}

uint32_t AnimatorController::AddPair(std::shared_ptr<Pair> pair) {
  if (!pair) return 0;
  if (pairs.count(pair->uid) != 0) {
    KLOGW(LOG_MODULE_ANIMATION, "pair uid: {} is already exist,AddPair failed", pair->uid);
    return 0;
  }
  const uint32_t uid = pair->uid;
  pairs.insert({uid, std::move(pair)});
  return uid;
}

bool AnimatorController::RemovePairByUID(uint32_t uid) {
  const auto it = pairs.find(uid);
  if (it == pairs.end()) return false;
  // The clips are given the pair by address, so the entry that owns it must stay in the map until
  // the loops are done.
  Pair* pair = it->second.get();
  for (auto const& [layerUid, layer] : layers) {
    if (!layer) continue;
    if (layer->animation) layer->animation->RemoveFramesData(pair);
    // Null in layers that are not state machines.
    if (layer->animation_tmp) layer->animation_tmp->RemoveFramesData(pair);
    for (auto const& [stateUid, state] : layer->states) {
      if (state && state->animation) state->animation->RemoveFramesData(pair);
    }
  }
  pairs.erase(uid);
  return true;
}

std::weak_ptr<Pair> AnimatorController::GetPairByUID(uint32_t uid) {
  const auto it = pairs.find(uid);
  if (it == pairs.end()) return {};
  return it->second;
}

rapidjson::Value AnimatorController::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("pausemark", rapidjson::Value(pausemark), allocator);
  out.AddMember("speed", to_value(speed, document), allocator);
  out.AddMember("start_time", rapidjson::Value(start_time), allocator);
  out.AddMember("current_time", rapidjson::Value(current_time), allocator);
  out.AddMember("anim_time", rapidjson::Value(anim_time), allocator);
  out.AddMember("last_anim_time", rapidjson::Value(last_anim_time), allocator);
  out.AddMember("delta_time", rapidjson::Value(delta_time), allocator);
  for (auto const& [uid, param] : params) {
    // A bare key works only for literals, to which rapidjson keeps a reference; this one is built
    // in a temporary string and goes through to_value.
    out.AddMember(to_value("params[" + std::to_string(uid) + "]", document), dump_or_empty(param.get(), document, level), allocator);
  }
  out.AddMember("layerOrderOrigin", to_value(layerOrderOrigin, document), allocator);
  out.AddMember("layerOrder", to_value(layerOrder, document), allocator);
  out.AddMember("layerOrderName", to_value(layerOrderName, document), allocator);
  for (auto const& [uid, layer] : layers) {
    out.AddMember(to_value("layers[" + std::to_string(uid) + "]", document), dump_or_empty(layer.get(), document, level), allocator);
  }
  for (auto const& [uid, pair] : pairs) {
    out.AddMember(to_value("pairs[" + std::to_string(uid) + "]", document), dump_or_empty(pair.get(), document, level), allocator);
  }
  return out;
}

nlohmann::json AnimatorController::PrintSelf(DetailLevel level) {
  nlohmann::json out = {
      {"Base", Base::PrintSelf(level)},
      {"pausemark", pausemark},
      {"speed", speed},
      {"start_time", start_time},
      {"current_time", current_time},
      {"anim_time", anim_time},
      {"last_anim_time", last_anim_time},
      {"delta_time", delta_time},
      {"layerOrderOrigin", layerOrderOrigin},
      {"layerOrder", layerOrder},
      {"layerOrderName", layerOrderName},
  };
  for (auto const& [uid, param] : params) out["params[" + std::to_string(uid) + "]"] = dump_or_empty(param.get(), level);
  for (auto const& [uid, layer] : layers) out["layers[" + std::to_string(uid) + "]"] = dump_or_empty(layer.get(), level);
  for (auto const& [uid, pair] : pairs) out["pairs[" + std::to_string(uid) + "]"] = dump_or_empty(pair.get(), level);
  return out;
}

}  // namespace animator
