// The component's event tests, look-ups and the answers its trigger file alone decides.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "modules/avt_components/behaviour/trigger_component.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr float kPi = 3.14159f;
constexpr float kEpsilon = 1.1920929e-7f;
// Playback progress below the first limit counts as just started and above the second as finished.
constexpr double kStarted = 0.0001;
constexpr double kFinished = 0.9999;
constexpr size_t kLoggedExpressionSize = 40;

// Head rotation (x, y, z, w) as Euler degrees about x, y and z.
glm::vec3 HeadEulerDegrees(const glm::vec4& r) {
  const float x = r[0], y = r[1], z = r[2], w = r[3];
  const float ax = 2.0f * (y * z + w * x), bx = w * w - x * x - y * y + z * z;
  // Near a y angle of 90 degrees both terms vanish and their ratio is noise, so x comes from the
  // quaternion's x and w alone. For (0, 0.7071, 0, 0.7071) ax and bx are about 0, which gives x =
  // 0, y = 90 and z = 0.
  const float ex = std::fabs(ax) <= kEpsilon && std::fabs(bx) <= kEpsilon ? 2.0f * std::atan2(x, w) : std::atan2(ax, bx);
  // Rounding can push the sine just past 1, where asin would return NaN; the clamp prevents that.
  const float ey = std::asin(std::clamp(-2.0f * (x * z - w * y), -1.0f, 1.0f));
  const float ez = std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
  return glm::vec3(ex, ey, ez) * (180.0f / kPi);
}

void LogIndexOutOfRange(const char* who, int32_t index, size_t count, const TriggerEvent& event) {
  KLOGE(LOG_MODULE_AVT, "{}: idx = {} >= {}, TRIGGER_EVENT_TYPE = {}, TriggerEvent.name = {}", who, index, count,
        static_cast<int32_t>(event.type), event.name);
}

// Whether every range entry holds on `values`; an index the values lack never holds.
bool RangesHold(const char* who, const TriggerEvent& event, const float* values, size_t count) {
  // Stays true for an event without ranges, which therefore holds on every check.
  bool holds = true;
  for (const auto& [index, bounds] : event.ranges) {
    if (index < 0 || static_cast<size_t>(index) >= count) {
      LogIndexOutOfRange(who, index, count, event);
      // Goes on instead of returning, so further bad indices are logged too, until a value out of
      // bounds ends the loop.
      holds = false;
      continue;
    }
    const float value = values[index];
    if (value < bounds.first || value > bounds.second) return false;
  }
  return holds;
}

}  // namespace

// Belongs before the other event checks of a frame: it clears the flags of all types, so a colour
// or bundle event fired earlier would be lost.
void TriggerComponent::CheckFaceProcessorEvents(const std::vector<float>& expression, const glm::vec4& rotation,
                                                const glm::vec4& eyes_rotation) {
  constexpr const char* kWho = "CheckFaceProcessorEvents";
  if (expression.size() >= kLoggedExpressionSize) {
    const auto& e = expression;
    KLOGD(LOG_MODULE_AVT,
          "{}: [8] = {}, [9] = {}, [14] = {}, [15] = {}, [16] = {}, [21] = {}, [25] = {}, [26] = {}, [27] = {}, "
          "[28] = {}, [29] = {}, [30] = {}, [35] = {}, [39] = {}",
          kWho, e[8], e[9], e[14], e[15], e[16], e[21], e[25], e[26], e[27], e[28], e[29], e[30], e[35], e[39]);
  } else {
    KLOGD(LOG_MODULE_AVT, "{}: expression size = {}", kWho, expression.size());
  }
  const glm::vec3 euler = HeadEulerDegrees(rotation);
  KLOGD(LOG_MODULE_AVT, "{}: rotation euler = [{}, {}, {}]", kWho, euler.x, euler.y, euler.z);
  KLOGD(LOG_MODULE_AVT, "{}: rotation euler.y = {}", kWho, euler.y);
  for (auto& [name, event] : m_events) {
    event.fired = false;
    const float* values = nullptr;
    size_t count = 0;
    switch (event.type) {
      case TRIGGER_EVENT_TYPE::expr_face_processor:
        values = expression.data();
        count = expression.size();
        break;
      case TRIGGER_EVENT_TYPE::rotation_face_processor:
        // Range indices 0, 1 and 2 mean the x, y and z angles in degrees.
        values = &euler[0];
        count = 3;
        break;
      case TRIGGER_EVENT_TYPE::eyes_rotation_face_processor:
        // The eye rotation is tested as its four raw components, without conversion to degrees.
        values = &eyes_rotation[0];
        count = 4;
        break;
      default:
        continue;
    }
    event.fired = RangesHold(kWho, event, values, count);
    if (event.fired)
      KLOGD(LOG_MODULE_AVT, "{}: event(name = {}, type = {}) is fired", kWho, event.name,
            static_cast<int32_t>(event.type));
  }
}

void TriggerComponent::CheckColorEvents(const std::string& color_name, const glm::vec3& color) {
  for (auto& [name, event] : m_events) {
    if (event.type != TRIGGER_EVENT_TYPE::color || event.color_name != color_name) continue;
    // Bounds are inclusive and all channels must fit: with (200, 0, 0) to (255, 50, 50), the
    // colour (220, 50, 10) fires and (220, 51, 10) does not.
    event.fired = glm::all(glm::lessThanEqual(event.color_min, color)) &&
                  glm::all(glm::lessThanEqual(color, event.color_max));
  }
}

void TriggerComponent::CheckBundleEvents(const std::vector<std::string>& bundle_names) {
  constexpr int32_t kPresent = 1, kAbsent = 2;
  for (auto& [name, event] : m_events) {
    if (event.type != TRIGGER_EVENT_TYPE::bundle) continue;
    const bool present =
        std::find(bundle_names.begin(), bundle_names.end(), event.bundle_resource_name) != bundle_names.end();
    event.fired = false;
    if (present) {
      // Compared before the new state is stored, so only a change fires. Over the checks present,
      // present, absent, a bind event can fire on the first alone and an unbind event on the third
      // alone.
      event.fired = event.bundle_state == TRIGGER_EVENT_BUNDLE_STATE_TYPE::bind && event.last_bundle_state != kPresent;
      event.last_bundle_state = kPresent;
    } else {
      event.fired = event.bundle_state == TRIGGER_EVENT_BUNDLE_STATE_TYPE::unbind && event.last_bundle_state == kPresent;
      event.last_bundle_state = kAbsent;
    }
  }
}

void TriggerComponent::CheckExprAnimEvents(const std::vector<float>& expression) {
  constexpr const char* kWho = "CheckExprAnimEvents";
  for (auto& [name, event] : m_events) {
    if (event.type != TRIGGER_EVENT_TYPE::expr_anim) continue;
    event.fired = RangesHold(kWho, event, expression.data(), expression.size());
    if (event.fired) KLOGD(LOG_MODULE_AVT, "{}: TriggerEvent {} is actived", kWho, event.name);
  }
}

void TriggerComponent::CheckSkeletonAnimEvents(int32_t handle, float progress) {
  using State = TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE;
  const double p = progress;
  // Groups playing this animation are released before the events are tested, so their handle is
  // already -1 when the end event fires.
  if (p > kFinished)
    for (const auto& group : GroupsOfType(TRIGGER_ACTION_TYPE::skeleton_anim))
      if (group->playing_skeleton_anim_handle == handle) group->playing_skeleton_anim_handle = -1;
  for (auto& [name, event] : m_events) {
    if (event.type != TRIGGER_EVENT_TYPE::skeleton_anim) continue;
    event.fired = false;
    if (handle <= 0) {
      // An end stays fired while no trigger animation plays.
      event.fired = event.skeleton_anim_state == State::end && event.last_skeleton_anim_state == 2;
      continue;
    }
    // A playing animation drops the remembered end, even for events of other handles. When 7 ends,
    // its end event keeps firing on checks with handle 0 until a check with 9 clears it.
    event.last_skeleton_anim_state = 0;
    if (event.skeleton_anim_handle != handle) continue;
    if (p < kStarted && event.skeleton_anim_state == State::start) {
      event.fired = true;
      event.last_skeleton_anim_state = 1;
    } else if (p > kFinished && event.skeleton_anim_state == State::end) {
      event.fired = true;
      event.last_skeleton_anim_state = 2;
    }
  }
}

void TriggerComponent::CheckSkeletonRotationEvents(const RotationMap& rotations) {
  for (auto& [name, event] : m_events) {
    if (event.type != TRIGGER_EVENT_TYPE::skeleton_rotation) continue;
    event.fired = false;
    // Zeroed first, so a bone missing from the map leaves no delta from an earlier check.
    event.rotation_delta = glm::vec3(0.0f);
    const auto it = rotations.find(event.bone_name);
    if (it == rotations.end()) continue;
    const glm::vec4& q = it->second;
    // There is no range to meet: the bone's presence fires the event, and the delta carries the
    // amount.
    event.fired = true;
    // glm::quat takes w first, while the map stores it last. A reference of (10, 0, 0) and a
    // measured (35, 0, 0) give a delta of (25, 0, 0).
    event.rotation_delta = RotationToYXZDegrees(glm::quat(q[3], q[0], q[1], q[2])) - event.rotation_reference;
  }
}

TriggerGroup* TriggerComponent::FindTriggerGroup(const std::string& name) const {
  // Searched from the back so that the latest of equal names wins. The pointer does not own the
  // group and may dangle once assignment or DropGroups replaces the groups.
  const auto it = std::find_if(m_groups.rbegin(), m_groups.rend(),
                               [&name](const std::shared_ptr<TriggerGroup>& g) { return g && g->name == name; });
  return it == m_groups.rend() ? nullptr : it->get();
}

int32_t TriggerComponent::FindTrigger(const std::string& name, std::shared_ptr<TriggerGroup>& group) const {
  for (const auto& candidate : m_groups) {
    if (!candidate || candidate->triggers.empty()) continue;
    const auto& triggers = candidate->triggers;
    const auto it = std::find_if(triggers.begin(), triggers.end(), [&name](const Trigger& t) { return t.name == name; });
    if (it == triggers.end()) return -1;
    group = candidate;
    return static_cast<int32_t>(it - triggers.begin());
  }
  return -1;
}

const TriggerComponent::Groups& TriggerComponent::GroupsOfType(TRIGGER_ACTION_TYPE action_type) const {
  // Allocated once and never destroyed, so the returned reference stays valid even during program
  // exit.
  static const auto& kNone = *new Groups();
  const auto type = static_cast<int32_t>(action_type);
  // The size test covers a component whose lists were moved away.
  if (type < 0 || type >= kTriggerActionTypeCount || static_cast<size_t>(type) >= m_action_type_groups.size())
    return kNone;
  return m_action_type_groups[static_cast<size_t>(type)];
}

bool TriggerComponent::HasTrigger(TRIGGER_ACTION_TYPE action_type) const { return !GroupsOfType(action_type).empty(); }

void TriggerComponent::GetDefaultColorMap(ColorMap& out) const {
  // Overwrites entries of the same name and keeps the rest, so one map can gather the defaults of
  // several components.
  for (const auto& [name, value] : m_preprocessor.default_trigger_color) out[name] = value;
}

void TriggerComponent::GetDefaultUVIndexMap(UVIndexMap& out) const {
  for (const auto& [name, value] : m_preprocessor.default_uv_index) out[name] = value;
}

void TriggerComponent::GetSkeletonRotationEventNameMap(std::set<std::string>& out) const {
  // Several events on one bone give one entry; these are the names CheckSkeletonRotationEvents
  // looks up.
  for (const auto& [name, event] : m_events)
    if (event.type == TRIGGER_EVENT_TYPE::skeleton_rotation) out.insert(event.bone_name);
}

std::vector<int32_t> TriggerComponent::GetSkeletonAnimationHandle() const {
  std::vector<int32_t> handles;
  // Reads the action table, not the groups, so the result includes actions no trigger uses, may
  // repeat a handle and has no fixed order.
  for (const auto& [name, action] : m_actions)
    if (action.type == TRIGGER_ACTION_TYPE::skeleton_anim) handles.push_back(action.skeleton_anim_handle);
  return handles;
}

}  // namespace Controller
