// A scene's UV flip-book system: one UVAnimComponentData per avatar entity, with the flip-book
// configs of its mesh bundles, the UV animations of its animation bundles and their playing slots,
// the frame-id layers, and what the renderer reads back per draw call.
//
// Every operation takes a record index from FGetInstance. Index 0 (the reserved record, no
// entity) and an index past the store are refused with a warning and change nothing. Render
// thread only; no lock of its own.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

#include "core/ecs/avatar_engine.h"
#include "core/ecs/entity.h"
#include "modules/avt_components/behaviour/base_component_manager.h"
#include "modules/avt_components/behaviour/uv_anim_data.h"

namespace Controller {

class UVAnimationManager : public Kelo::PrivateAPI {};

class FUVAnimationManager final
    : public Kelo::FBaseManager<UVAnimComponentData, Kelo::ComponentInstance<UVAnimationManager, false>>,
      public UVAnimationManager {
 public:
  using Index = Kelo::ComponentInstance<UVAnimationManager, false>;

  explicit FUVAnimationManager(Kelo::FEngine& engine) : FBaseManager(engine) {}

  // A mesh bundle's flip-book configs under its handle, on a clock of its own from 0. False for
  // no configs or a handle already added (whose configs stay).
  bool AddBundleUVConfig(Index index, int32_t handle, const UVConfigMap& configs);
  bool RemoveBundleUVConfig(Index index, int32_t handle);
  // A copy of an animation bundle's UV animation. The first one of a layer hash code starts
  // playing there, looping from 0; later ones wait for PlayAnimation. False for a handle held.
  bool AddBundleUVAnim(Index index, int32_t handle, const UVAnimData& data);
  // Leaves each slot that played it idle.
  bool RemoveBundleUVAnim(Index index, int32_t handle);
  // Start and pause the record's clocks; Stop also rewinds every slot and config clock to 0, and
  // Reset rewinds and starts.
  bool StartAnimation(Index index);
  bool PauseAnimation(Index index);
  bool StopAnimation(Index index);
  bool ResetAnimation(Index index);
  // Starts the record and plays the bundle on its layer's slot: from 0 when another bundle (or
  // nothing) played there or a play-once run ended, else on from where it is.
  bool PlayAnimation(Index index, int32_t handle, bool is_loop);
  // Replaces a frame-id layer when its content differs. False for a layer outside 0 to 2.
  bool SetFrameIDMap(Index index, UVAnimLayer layer, const UVFrameIdMap& ids);
  // The frame and UV rectangle the last UpdateState gave the draw call; the outputs are written
  // only when the bundle and the draw call are found.
  bool GetUVState(Index index, int32_t handle, const std::string& name, int& frame, glm::vec4& uv) const;

  // Every record of an entity, in index order; allocates nothing while nothing changes.
  bool UpdateAnim(double dt);
  bool UpdateState();

 private:
  UVAnimComponentData* Record(Index index, const char* operation);
  const UVAnimComponentData* Record(Index index, const char* operation) const;
  // Sets the pause flag, and rewinds the clocks when asked.
  bool Control(Index index, const char* operation, bool pause, bool rewind);
};

}  // namespace Controller
