// The avatar main loop's calls on a scene's transition system for one instance and one frame,
// written as the controller makes them, and a scene that eases all six kinds of face data both
// ways. Shared by the transition tests and the transition benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/transition_system.h"

namespace Controller::test {

struct FaceValues {
  glm::vec4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec3 translation{0.0f};
  std::vector<float> expression;
  glm::vec4 eye_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<float> tongue;
};

// `tracked` null: no face this frame. `applied` is the instance's face-capture value; `neutral`
// the head reference translation. Returns whether the expression needs converting this frame.
inline bool MainLoopTransitionFrame(TransitionSystem& ts, uint32_t handle, const FaceValues* tracked, float confidence,
                                    glm::vec3 neutral, FaceValues& applied) {
  const auto condition = tracked ? TransitionCondition::track : TransitionCondition::no_track;
  ts.NewFrame(handle);
  ts.UpdateFaceCaptureTimestamp(handle, condition);
  if (tracked) {
    ts.UpdateTrackRotation(handle, tracked->rotation, confidence);
    ts.UpdateTrackTranslation(handle, tracked->translation, confidence);
    ts.UpdateTrackExpression(handle, tracked->expression, confidence);
    ts.UpdateTrackEyeRotation(handle, tracked->eye_rotation, confidence);
    ts.UpdateTrackTongue(handle, tracked->tongue, confidence);
    applied.rotation = tracked->rotation;
    applied.translation = tracked->translation;
    applied.expression.assign(tracked->expression.begin(), tracked->expression.end());
    applied.eye_rotation = tracked->eye_rotation;
    applied.tongue.assign(tracked->tongue.begin(), tracked->tongue.end());
  }
  const glm::vec4 identity(0.0f, 0.0f, 0.0f, 1.0f);
  if (!ts.GetRotation(handle, condition, applied.rotation) && !tracked) applied.rotation = identity;
  if (!ts.GetTranslation(handle, condition, applied.translation) && !tracked) applied.translation = neutral;
  if (!ts.GetExpression(handle, condition, applied.expression) && !tracked)
    std::fill(applied.expression.begin(), applied.expression.end(), 0.0f);
  if (!ts.GetEyeRotation(handle, condition, applied.eye_rotation) && !tracked) applied.eye_rotation = identity;
  if (!ts.GetTongue(handle, condition, applied.tongue) && !tracked)
    std::fill(applied.tongue.begin(), applied.tongue.end(), 0.0f);
  return tracked || ts.IsInTransitExpression(handle, TransitionCondition::no_track) ||
         ts.IsInTransitTongue(handle, TransitionCondition::no_track);
}

// Linear over the transition time, then held at 1.
inline nlohmann::json LinearCurve() {
  return nlohmann::json::parse(
      R"j([{"equation": "x", "range": [0, 1]}, {"equation": "add(multiply(x, 0), 1)", "range": [1]}])j");
}

// Losing the face eases every kind from where it stood to zeros (identity for rotations), and
// finding it again eases back to the tracked values, each over `time` ms.
inline nlohmann::json BothWaysTransitions(int time) {
  nlohmann::json list = nlohmann::json::array();
  for (const char* type : {"expression", "rotation", "translation", "eye_rotation", "tongue", "rotation_fix"}) {
    const std::string_view kind = type;
    const bool quaternion = kind == "rotation" || kind == "eye_rotation" || kind == "rotation_fix";
    const nlohmann::json rest = quaternion ? nlohmann::json::array({0, 0, 0, 1}) : nlohmann::json::array();
    const nlohmann::json common = {
        {"type", type}, {"lerp_func", LinearCurve()}, {"variable", "time"}, {"time_default", time}};
    nlohmann::json lose = common, find = common;
    lose.update({{"condition", "no_track"}, {"from", {"transit_data", "last_track_frame"}}, {"to", rest}});
    find.update({{"condition", "track"}, {"from", {"transit_data", rest}}, {"to", "last_track_frame"}});
    list.push_back(lose);
    list.push_back(find);
  }
  return {{"transition", list}};
}

}  // namespace Controller::test
