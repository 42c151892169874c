// The top object of the layered state-machine player. It keeps the time base, owns the
// parameters that drive transitions, the layers and the target pairs; Update steps every
// state-machine layer and MixLayer applies the layers' poses to every pair in layer order.
// The maps iterate in hash order, which is also the order layers are stepped in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/robin_map.h>

#include "animator/animation/pair.h"
#include "animator/state_machine/layer.h"
#include "animator/state_machine/param.h"

namespace animator {

class AnimatorController : public Base {
 public:
  AnimatorController() = default;
  AnimatorController(AnimatorController const&) = delete;
  AnimatorController& operator=(AnimatorController const&) = delete;

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // The next Update re-bases the clock (its step is 0).
  void Pause() { pausemark = true; }
  // Host time in seconds; steps every state-machine layer by the time since the last update.
  void Update(double time);
  // Never below 0; NaN stores 0.
  void SetSpeed(float value);
  float GetSpeed() const { return speed; }

  // Later repeats of a name are dropped; an empty list restores creation order.
  void SetLayerOrderName(std::vector<std::string> const& names);
  void ApplyLayerOrderName();
  std::vector<std::string> GetLayerOrderName() const { return layerOrderName; }
  std::vector<uint32_t> GetLayerOrder() const { return layerOrder; }
  // By view, so a look-up by a C text copies nothing.
  std::weak_ptr<Layer> GetLayerByName(std::string_view name);

  // Every ordered layer onto every pair, by its weight, blending and masks.
  void MixLayer();
  // Clock to 0 and paused, layers and parameters back to their start; orders, pairs, weights
  // and masks stay.
  void Reset();

  // The uid, or 0 (logged) when a parameter of that name exists.
  uint32_t AddParam(std::shared_ptr<Param> param);
  std::weak_ptr<Param> GetParamByName(std::string const& name);
  std::weak_ptr<Param> GetParam(uint32_t uid);
  bool RemoveParam(uint32_t uid);
  bool RemoveParamByName(std::string const& name);
  void GetAllParams(std::vector<std::weak_ptr<Param>>& out);

  // The uid, or 0 (logged) when a layer of that name exists.
  uint32_t AddLayer(std::shared_ptr<Layer> layer);
  bool RemoveLayer(uint32_t uid);
  bool RemoveLayerByName(std::string const& name);
  std::weak_ptr<Layer> GetLayer(uint32_t uid);
  int32_t GetLayerCount() const { return static_cast<int32_t>(layers.size()); }

  // The uid, or 0 (logged) when it is stored already.
  uint32_t AddPair(std::shared_ptr<Pair> pair);
  // Also takes the pair's tracks out of every layer's clips.
  bool RemovePairByUID(uint32_t uid);
  std::weak_ptr<Pair> GetPairByUID(uint32_t uid);

  bool pausemark = true;
  float speed = 1.0f;
  double start_time = 0.0;
  double current_time = 0.0;
  double anim_time = 0.0;
  double last_anim_time = 0.0;
  double delta_time = 0.0;
  tsl::robin_map<uint32_t, std::shared_ptr<Param>> params;
  tsl::robin_map<uint32_t, std::shared_ptr<Layer>> layers;
  tsl::robin_map<uint32_t, std::shared_ptr<Pair>> pairs;
  std::vector<uint32_t> layerOrderOrigin;
  std::vector<uint32_t> layerOrder;
  std::vector<std::string> layerOrderName;
};

}  // namespace animator
