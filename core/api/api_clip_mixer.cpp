// The clip-mixer functions of the animation C API: mixers by handle, their units by name.
#include <cmath>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "animator/api/api_dump.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "core/api/api_anim_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::ClipMixer;
using animator::clipMixers;
using animator::ClipMixUnit;

// Runs clip mixers that live in a registry and are reached by handle. CreateClipMixer adds one,
// and the other exports go through OnMixer, which runs a lambda on the mixer or returns the
// failure value the export chose. Units inside a mixer are addressed by name: Text first makes the
// C string usable, then the mixer itself or UnitNamed finds the unit.
template <typename R, typename F>
R OnMixer(const char* api, unsigned int handle, R failure, F&& body) {
  return kelo::anim_api::OnHandle(api, clipMixers(), handle, animator::kNoClipMixer, failure, body);
}

// Building a std::string from a null pointer is undefined, so a null name is turned into an empty
// one and looked up like any other.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The first unit of that name, or null (not logged: an unknown name is an answer, not a fault).
std::shared_ptr<ClipMixUnit> UnitNamed(ClipMixer& mixer, const char* name) {
  // lock() gives a shared pointer, which keeps the unit alive while the export uses it, or null
  // when there is none.
  return mixer.GetClipMixUnitByName(Text(name)).lock();
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateClipMixer(void) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [] {
    return animator::Register(clipMixers(), std::make_shared<ClipMixer>(std::string()));
  });
}

KELO_API int DeleteClipMixer(unsigned int mixer) {
  return OnMixer(__func__, mixer, 0, [&](ClipMixer&) { return clipMixers().erase(mixer) > 0; });
}

KELO_API int PrintClipMixer(unsigned int mixer, int detailLevel) {
  return OnMixer(__func__, mixer, 0, [&](ClipMixer& m) {
    const auto level = static_cast<animator::DetailLevel>(detailLevel);
    rapidjson::Document document(rapidjson::kObjectType);
    document.AddMember("ClipMixer", m.PrintSelf(document, level), document.GetAllocator());
    // Adds the target of each pair to the same document, next to the mixer's own dump; null pairs
    // are skipped.
    for (auto const& [uid, pair] : m.pairs) {
      if (pair) animator::AddPairTargetDump(document, *pair, level);
    }
    animator::LogApiDump(document, "PrintClipMixer");
    return 1;
  });
}

KELO_API int UpdateClipMixer(unsigned int mixer, double time, double progress, bool useProgress, double lerpProgress,
                             bool useLerpProgress) {
  return OnMixer(__func__, mixer, 0, [&](ClipMixer& m) {
    // Checked before Update, so a NaN or infinite time leaves the mixer as it was.
    if (!std::isfinite(time)) {
      KLOGE(LOG_MODULE_ANIMATION, "(UpdateClipMixer) time is not finite");
      return 0;
    }
    m.Update(time, progress, useProgress, lerpProgress, useLerpProgress);
    return 1;
  });
}

KELO_API int PauseClipMixer(unsigned int mixer) {
  return OnMixer(__func__, mixer, 0, [](ClipMixer& m) {
    m.Pause();
    return 1;
  });
}

KELO_API int ResetClipMixer(unsigned int mixer) {
  return OnMixer(__func__, mixer, 0, [](ClipMixer& m) {
    m.Reset();
    return 1;
  });
}

KELO_API int PlayClipMixUnitClipMixer(unsigned int mixer, const char* unitName) {
  return OnMixer(__func__, mixer, 0, [&](ClipMixer& m) {
    // The 1 below does not tell whether a unit of that name was found.
    m.PlayClipMixUnitByName(Text(unitName));
    return 1;
  });
}

KELO_API int SetLerpDurationClipMixer(unsigned int mixer, float seconds) {
  return OnMixer(__func__, mixer, 0, [&](ClipMixer& m) {
    m.SetLerpDuration(seconds);
    return 1;
  });
}

KELO_API float GetLerpProgressClipMixer(unsigned int mixer) {
  // A missing mixer gives -1 here, whereas GetClipMixUnitProgress gives 0 for one.
  return OnMixer(__func__, mixer, -1.0f, [](ClipMixer& m) { return m.GetLerpProgress(); });
}

KELO_API bool DeleteClipMixUnit(unsigned int mixer, const char* unitName) {
  return OnMixer(__func__, mixer, false, [&](ClipMixer& m) { return m.RemoveClipMixUnitByName(Text(unitName)); });
}

KELO_API float GetClipMixUnitProgress(unsigned int mixer, const char* unitName) {
  return OnMixer(__func__, mixer, 0.0f, [&](ClipMixer& m) {
    auto unit = UnitNamed(m, unitName);
    // 0 stands for a missing mixer, a missing unit and a unit whose progress is 0 alike.
    return unit ? static_cast<float>(unit->progress) : 0.0f;
  });
}

KELO_API int SetMixUnitLoop(unsigned int mixer, const char* unitName, int loop) {
  return OnMixer(__func__, mixer, 0, [&](ClipMixer& m) {
    auto unit = UnitNamed(m, unitName);
    // The loop flag belongs to the animation, so a unit without one has nowhere to store it and
    // gives 0.
    if (!unit || !unit->animation) return 0;
    // Any number but 0 turns looping on, 2 and -1 included. Whatever else holds the same animation
    // object sees the change too.
    unit->animation->isLoop = loop != 0;
    return 1;
  });
}

}  // extern "C"
