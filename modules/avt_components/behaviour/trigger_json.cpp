/*
 * Turns the text of a trigger.json into a TriggerComponent plus the animation components its
 * triggers play. A Reader walks the sections in dependency order: preprocess creates the
 * animations, events and actions refer to them by folder name, and the groups then tie events,
 * actions and conditions together by name. Each step either stores a fully checked entry or
 * rejects the whole file, by returning false after a log line or by raising a JSON error that
 * loadTriggerJson catches. The caller's outputs are written only after everything has been read,
 * so a rejected file leaves them as they were.
 */
#include "modules/avt_components/behaviour/trigger_json.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/behaviour/name_table.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/bs_map.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using nlohmann::json;
using Events = TriggerComponent::Events;
using Actions = TriggerComponent::Actions;

constexpr const char* kOp = "loadTriggerJson";

// Blendshape indices of actions index a weight vector when fired: they stay within the widest
// general facial layout a blendshape map allows.
constexpr int32_t kBlendshapeIndexLimit = BSMap::kMaxSlot;

// Logs the reason and yields false, so that a reading step can reject the file in a single return
// statement.
bool Refuse(const std::string& line) {
  KLOGE(LOG_MODULE_AVT, "{}", line);
  return false;
}

// The fallback covers a member that is not found; one that holds something other than a boolean
// raises instead of falling back.
bool BoolOr(const json& j, const char* key, bool fallback) {
  const json* v = JsonMember(j, key);
  return v ? v->get<bool>() : fallback;
}

// A range member's name as its value index: decimal, leading blanks skipped, anything after the
// number ignored; false when it does not start with a number or leaves 32 bits.
bool IndexOf(const std::string& name, int32_t& out) {
  // stoi throws invalid_argument when there is no number and out_of_range when it does not fit,
  // and both derive from logic_error. "12abc" gives 12.
  try {
    out = std::stoi(name);
    return true;
  } catch (const std::logic_error&) {
    return false;
  }
}

// Three components or four; the reader does not fill in a missing fourth one.
bool IsColour(const std::vector<float>& values) { return values.size() == 3 || values.size() == 4; }

// The animation bundle of a package folder as a trigger animation: a component of its own,
// with a fresh UUID, whose animation layer starts at weight 0 so that only a trigger plays it.
std::shared_ptr<AnimationComponent> NewTriggerAnimation(CRawItem* item, const std::string& folder) {
  return MakeGLReleasable<AnimationComponent>(item, "animation", folder, true);
}

// One call's reading state. Each Read* returns false after logging the line that rejects the
// file; JSON type errors and out-of-range numbers raise, for the caller to report with `where`.
class Reader {
 public:
  // Keeps references to the global tables and the bone map, so these must outlive the Reader. It
  // lives only inside one loadTriggerJson call, whose parameters they are.
  Reader(CRawItem* item, const Events& global_events, const Actions& global_actions, const BoneMap& bone_map)
      : item_(item), global_events_(global_events), global_actions_(global_actions), bone_map_(bone_map) {}

  bool Read(const json& root);
  // One component per distinct folder, in the order the folders are first listed.
  std::vector<std::shared_ptr<AnimationComponent>> Animations() const;

  std::string where;  // what is being read, for the report of a raised error
  // Besides the file's own entries, events and actions receive the global ones that a trigger
  // names, so the finished component can be built from these members alone.
  Events events;
  Actions actions;
  TriggerComponent::Conditions conditions;
  // A vector, because the order in the file matters: different_from may name only a group that is
  // already in here.
  std::vector<TriggerGroup> groups;
  TriggerPreProcessor preprocess;

 private:
  bool ReadPreprocess(const json& section);
  bool ReadEvent(const std::string& name, const json& value);
  bool ReadRanges(const std::string& name, const json& value, TriggerEvent& event);
  bool ReadColourEvent(const std::string& name, const json& value, TriggerEvent& event);
  bool ReadBundleEvent(const std::string& name, const json& value, TriggerEvent& event);
  bool ReadSkeletonAnimEvent(const std::string& name, const json& value, TriggerEvent& event);
  bool ReadSkeletonRotationEvent(const std::string& name, const json& value, TriggerEvent& event);
  bool ReadAction(const std::string& name, const json& value);
  bool ReadRotationAction(const std::string& name, const json& value, int32_t priority, TriggerAction& action);
  bool ReadColourAction(const std::string& name, const json& value, int32_t priority, bool random,
                        TriggerAction& action);
  bool ReadCondition(const std::string& name, const json& value);
  bool ReadGroup(const json& value);
  bool ReadTrigger(const std::string& group, const json& value, TRIGGER_ACTION_TYPE& type,
                   std::vector<Trigger>& triggers);
  bool CheckBlendshapes(const std::string& name, const std::vector<int32_t>& list) const;
  // The pointer is borrowed from trigger_animations_ and is null for a folder that load_animations
  // does not list.
  const AnimationComponent* TriggerAnimation(const std::string& name) const;

  // Members of an object in ascending name order, an array's elements under their decimal index,
  // nothing for null, and any other value once under an empty name.
  bool ForEachMember(const char* section, const json& value,
                     bool (Reader::*read)(const std::string&, const json&)) {
    // An events section written as an array thus yields entries named "0", "1" and so on, and
    // triggers have to use those names.
    for (const auto& member : value.items()) {
      where = std::string(section) + "::" + member.key();
      if (!(this->*read)(member.key(), member.value())) return false;
    }
    return true;
  }

  CRawItem* item_;
  const Events& global_events_;
  const Actions& global_actions_;
  const BoneMap& bone_map_;
  // Keyed by folder name. ReadPreprocess fills it, the events and actions take UUIDs from it, and
  // Animations() hands out the same components, so the stored UUIDs match what the caller
  // receives.
  std::unordered_map<std::string, std::shared_ptr<AnimationComponent>> trigger_animations_;
};

// The order of the sections is fixed by their lookups, not by the order in the file. Moving the
// groups ahead of events, actions or conditions would make names from the file look unknown.
bool Reader::Read(const json& root) {
  // Checked before the other sections so that a file without groups is refused before any
  // animation component is created.
  if (!JsonMember(root, "trigger_groups")) return Refuse(fmt::format("{}: invalid json, no trigger_groups", kOp));
  // Comes first because skeleton animation events and actions look up the components created here.
  // A preprocess value that is not an object is skipped without rejecting the file.
  if (const json* section = JsonMember(root, "preprocess"); section && section->is_object() && !ReadPreprocess(*section))
    return false;
  if (const json* section = JsonMember(root, "events"); section && !ForEachMember("events", *section, &Reader::ReadEvent))
    return false;
  if (const json* section = JsonMember(root, "actions");
      section && !ForEachMember("actions", *section, &Reader::ReadAction))
    return false;
  if (const json* section = JsonMember(root, "conditions");
      section && !ForEachMember("conditions", *section, &Reader::ReadCondition))
    return false;
  for (const auto& element : JsonMember(root, "trigger_groups")->items()) {
    where = "trigger_groups";
    if (!ReadGroup(element.value())) return false;
  }
  // An empty array or object passes the loop without a single ReadGroup call, so it has to be
  // refused here.
  if (groups.empty()) return Refuse(fmt::format("{}: invalid json, trigger_groups is empty", kOp));
  return true;
}

// For the folders "a", "b", "a" the result is the components of "a" and "b" in that order, where
// "a" is the one created last.
std::vector<std::shared_ptr<AnimationComponent>> Reader::Animations() const {
  std::vector<std::shared_ptr<AnimationComponent>> out;
  // The views point into preprocess.load_animations, which does not change while they are in use.
  std::unordered_set<std::string_view> seen;
  // at() finds each folder, since ReadPreprocess creates a component for every name in this same
  // list.
  for (const std::string& folder : preprocess.load_animations)
    if (seen.insert(folder).second) out.push_back(trigger_animations_.at(folder));
  return out;
}

const AnimationComponent* Reader::TriggerAnimation(const std::string& name) const {
  auto it = trigger_animations_.find(name);
  return it == trigger_animations_.end() ? nullptr : it->second.get();
}

bool Reader::ReadPreprocess(const json& section) {
  where = "preprocess";
  if (const json* folders = JsonMember(section, "load_animations")) {
    // The list is kept as written, duplicates included; Animations() removes them later.
    preprocess.load_animations = folders->get<std::vector<std::string>>();
    // A folder listed again replaces the earlier component.
    for (const std::string& folder : preprocess.load_animations)
      trigger_animations_[folder] = NewTriggerAnimation(item_, folder);
  }
  // True applies when the section exists but lacks the member. Without a preprocess section this
  // line is not reached and the initial value of TriggerPreProcessor stays.
  preprocess.enable_dynamic_bone = BoolOr(section, "enable_dynamic_bone", true);
  if (const json* table = JsonMember(section, "set_default_trigger_color")) {
    where = "preprocess::set_default_trigger_color";
    std::unordered_map<std::string, std::vector<float>> colours;
    // get_ref raises if the table is not an object, and loadTriggerJson then reports the error
    // under the path set in where.
    for (const auto& [name, value] : table->get_ref<const json::object_t&>()) {
      std::vector<float> colour = JsonFloatsOf(value, "set_default_trigger_color");
      // They become instance colours as they are.
      if (!IsColour(colour))
        return Refuse(fmt::format("{}: invalid json, preprocess::set_default_trigger_color::{}.size = {}", kOp, name,
                                  colour.size()));
      colours[name] = std::move(colour);
    }
    // Assigned only after each colour has passed the check, and only if the member is present, so
    // an absent table stays distinct from one that was read.
    preprocess.default_trigger_color = std::move(colours);
  }
  if (const json* table = JsonMember(section, "set_default_uv_index")) {
    where = "preprocess::set_default_uv_index";
    std::unordered_map<std::string, int32_t> indices;
    for (const auto& [name, value] : table->get_ref<const json::object_t&>())
      indices[name] = JsonIntOf(value, "set_default_uv_index");
    preprocess.default_uv_index = std::move(indices);
  }
  return true;
}

// Picks the parser by the event's type and stores the result under the event's name. The entry is
// built in a local variable, so a parser that fails halfway leaves nothing in events.
bool Reader::ReadEvent(const std::string& name, const json& value) {
  const json* type_value = JsonMember(value, "type");
  if (!type_value) return Refuse(fmt::format("{}: invalid json, events::{} has no type", kOp, name));
  TRIGGER_EVENT_TYPE type{};
  if (!LookupName(TriggerEventTypeNameMap, type_value->get<std::string>(), type))
    return Refuse(fmt::format("{}: invalid json, events::{} unknown TRIGGER_EVENT_TYPE", kOp, name));
  TriggerEvent event;
  bool read = false;
  switch (type) {
    case TRIGGER_EVENT_TYPE::color:
      read = ReadColourEvent(name, value, event);
      break;
    case TRIGGER_EVENT_TYPE::bundle:
      read = ReadBundleEvent(name, value, event);
      break;
    case TRIGGER_EVENT_TYPE::skeleton_anim:
      read = ReadSkeletonAnimEvent(name, value, event);
      break;
    case TRIGGER_EVENT_TYPE::skeleton_rotation:
      read = ReadSkeletonRotationEvent(name, value, event);
      break;
    default:  // the range events
      read = ReadRanges(name, value, event);
      // ReadRanges fills in the ranges alone, so type and name are set here. The other parsers
      // build the whole event through a constructor.
      event.type = type;
      event.name = name;
      break;
  }
  if (!read) return false;
  events.insert_or_assign(name, std::move(event));
  return true;
}

// Reads the accepted value range for each index: {"3": [0.5, 1]} stores the pair (0.5, 1) under 3.
// An array works as well, with the element positions as indices.
bool Reader::ReadRanges(const std::string& name, const json& value, TriggerEvent& event) {
  const json* range = JsonMember(value, "range");
  if (!range) return Refuse(fmt::format("{}: invalid json, events::{} has no range", kOp, name));
  for (const auto& member : range->items()) {
    int32_t index = 0;
    if (!IndexOf(member.key(), index))
      return Refuse(fmt::format("{}: invalid json, events::{}::range::{} is not an index", kOp, name, member.key()));
    const std::vector<float> bounds = JsonFloatsOf(member.value(), "range");
    // Exactly two numbers are required, because both are read by position below.
    if (bounds.size() != 2)
      return Refuse(fmt::format("{}: invalid json, events::{}::range::{}.size = {}", kOp, name, index, bounds.size()));
    // A later member of the same index ("1" after "01") replaces the earlier one.
    event.ranges.erase(index);
    event.ranges.emplace(index, std::make_pair(bounds[0], bounds[1]));
  }
  return true;
}

// The bounds have exactly three components, unlike the colours of actions and defaults, which may
// carry a fourth.
bool Reader::ReadColourEvent(const std::string& name, const json& value, TriggerEvent& event) {
  const json* colour_name = JsonMember(value, "color_name");
  const json* low = JsonMember(value, "color_min");
  const json* high = JsonMember(value, "color_max");
  if (!colour_name || !low || !high)
    return Refuse(fmt::format("{}: invalid json, events::{} has no color_name, color_min or color_max", kOp, name));
  const std::string slot = colour_name->get<std::string>();
  const std::vector<float> min = JsonFloatsOf(*low, "color_min");
  if (min.size() != 3) return Refuse(fmt::format("{}: invalid json, events::{}::color_min.size = {}", kOp, name, min.size()));
  const std::vector<float> max = JsonFloatsOf(*high, "color_max");
  if (max.size() != 3) return Refuse(fmt::format("{}: invalid json, events::{}::color_max.size = {}", kOp, name, max.size()));
  event = TriggerEvent(name, slot, glm::vec3(min[0], min[1], min[2]), glm::vec3(max[0], max[1], max[2]));
  return true;
}

// Both strings are taken out before the state is looked up, so a value of the wrong kind raises
// and only an unknown state name is refused with its own line.
bool Reader::ReadBundleEvent(const std::string& name, const json& value, TriggerEvent& event) {
  const json* bundle = JsonMember(value, "bundle_resource_name");
  const json* state = JsonMember(value, "state");
  if (!bundle || !state)
    return Refuse(fmt::format("{}: invalid json, events::{} has no bundle_resource_name or state", kOp, name));
  const std::string resource = bundle->get<std::string>();
  const std::string state_name = state->get<std::string>();
  TRIGGER_EVENT_BUNDLE_STATE_TYPE bundle_state{};
  if (!LookupName(TriggerBundleStateNameMap, state_name, bundle_state))
    return Refuse(fmt::format("{}: invalid json, events::{} invalid bundle_state = {}", kOp, name, state_name));
  event = TriggerEvent(name, resource, bundle_state);
  return true;
}

bool Reader::ReadSkeletonAnimEvent(const std::string& name, const json& value, TriggerEvent& event) {
  const json* anim = JsonMember(value, "skeleton_anim_name");
  const json* state = JsonMember(value, "state");
  if (!anim || !state) return Refuse(fmt::format("{}: invalid json, events::{} has no trigger_name or state", kOp, name));
  const std::string anim_name = anim->get<std::string>();
  // An event can watch only animations that this file loads itself. The lookup turns the folder
  // name into the UUID of the component, which the event stores next to the name.
  const AnimationComponent* animation = TriggerAnimation(anim_name);
  if (!animation)
    return Refuse(
        fmt::format("{}: invalid json, events::{} find no skeleton_anim = {} in load_animations::", kOp, name, anim_name));
  const std::string state_name = state->get<std::string>();
  TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE anim_state{};
  if (!LookupName(TriggerSkeletonAnimStateNameMap, state_name, anim_state))
    return Refuse(fmt::format("{}: invalid json, events::{} invalid state = {}", kOp, name, state_name));
  event = TriggerEvent(name, anim_name, animation->m_uuid, anim_state);
  return true;
}

bool Reader::ReadSkeletonRotationEvent(const std::string& name, const json& value, TriggerEvent& event) {
  const json* bone = JsonMember(value, "name");
  if (!bone) return Refuse(fmt::format("{}: invalid json, events::{} has no name", kOp, name));
  const std::string bone_name = bone->get<std::string>();
  // Only a bone map with local transforms gives the rest pose.
  auto it = bone_map_.bones.find(bone_name);
  // Both tests are needed: the bone must exist, and the map must be in the form that carries local
  // rotations, since localrot is read next.
  if (bone_map_.format != BoneMap::kParentNameTransformForm || it == bone_map_.bones.end())
    return Refuse(fmt::format("{}: invalid boneMap json, events::{} has no {} skelelton", kOp, name, bone_name));
  // The rest rotation is stored as angles in degrees, the unit in which the thresholds and the 90
  // degree weighting are applied when a rotation action fires.
  event = TriggerEvent(name, bone_name, RotationToYXZDegrees(it->second.localrot));
  return true;
}

// Builds the action in a local variable and stores it at the end, so a refusal in one of the cases
// leaves actions without a partial entry.
bool Reader::ReadAction(const std::string& name, const json& value) {
  using T = TRIGGER_ACTION_TYPE;
  const json* type_value = JsonMember(value, "type");
  if (!type_value) return Refuse(fmt::format("{}: invalid json, actions::{} has no type", kOp, name));
  T type = T::unknown;
  // The lookup result is not tested here: an unknown name leaves type at unknown, and the default
  // case of the switch refuses it.
  LookupName(TriggerActionTypeNameMap, type_value->get<std::string>(), type);
  // Read for every action, whatever its type keeps.
  const int32_t priority = JsonIntOr(value, "priority", 0);
  const bool random = BoolOr(value, "random", false);
  TriggerAction action;
  switch (type) {
    case T::skeleton_anim: {
      const json* anim = JsonMember(value, "skeleton_anim_name");
      if (!anim) return Refuse(fmt::format("{}: invalid json, actions::{} has no skeleton_anim_name", kOp, name));
      const std::string anim_name = anim->get<std::string>();
      const AnimationComponent* animation = TriggerAnimation(anim_name);
      if (!animation)
        return Refuse(fmt::format("{}: invalid json, actions::{} find no skeleton_anim = {} in load_animations::", kOp,
                                  name, anim_name));
      // Stores the UUID of the component from load_animations, the same link that skeleton
      // animation events use.
      action = TriggerAction(name, anim_name, animation->m_uuid, priority);
      break;
    }
    case T::dynamic_bone_controll:
    case T::dc_hide: {
      const char* key = type == T::dc_hide ? "hide" : "enable";
      const json* flag = JsonMember(value, key);
      if (!flag)
        return Refuse(type == T::dc_hide ? fmt::format("{}: invalid json, actions::{} has no hide", kOp, name)
                                         : fmt::format("{}: invalid json, actions::{} has no enalbe", kOp, name));
      // These two types are filled in member by member and take over only the flag; a priority
      // given in the file is read but not stored, so the default of TriggerAction applies.
      action.type = type;
      action.name = name;
      action.flag = flag->get<bool>();
      break;
    }
    case T::uv_anim:
    case T::bs_anim: {
      const json* list_value = JsonMember(value, "list");
      if (!list_value) return Refuse(fmt::format("{}: invalid json, actions::{} has no list", kOp, name));
      const std::vector<int32_t> list = JsonIntsOf(*list_value, "list");
      // Firing steps through the list by position.
      if (list.empty()) return Refuse(fmt::format("{}: invalid json, actions::{} has an empty list", kOp, name));
      // Only blendshape entries need the bounds check, as they address a weight vector. UV entries
      // are passed on as plain values.
      if (type == T::bs_anim && !CheckBlendshapes(name, list)) return false;
      action = TriggerAction(type, name, list, priority, random);
      break;
    }
    case T::bs_anim_by_skeleton_rotation:
      if (!ReadRotationAction(name, value, priority, action)) return false;
      break;
    case T::color_change:
      if (!ReadColourAction(name, value, priority, random, action)) return false;
      break;
    default:
      return Refuse(fmt::format("{}: invalid json, actions::{} unknown TRIGGER_ACTION_TYPE", kOp, name));
  }
  actions.insert_or_assign(name, std::move(action));
  return true;
}

// Reads a list of blendshapes and the angle thresholds between which their weights move, and
// refuses combinations that the segment search at firing time could not handle.
bool Reader::ReadRotationAction(const std::string& name, const json& value, int32_t priority, TriggerAction& action) {
  const json* list_value = JsonMember(value, "list");
  const json* range_value = JsonMember(value, "rotation_range");
  const json* angle_value = JsonMember(value, "eular_angle_index");
  const json* weight_value = JsonMember(value, "weight_eular_angle_index");
  if (!list_value || !range_value || !angle_value || !weight_value)
    return Refuse(fmt::format(
        "{}: invalid json, actions::{} has no list, rotation_range, eular_angle_index or weight_eular_angle_index", kOp,
        name));
  const std::vector<int32_t> list = JsonIntsOf(*list_value, "list");
  if (list.empty()) return Refuse(fmt::format("{}: invalid json, actions::bs_list is empty = {}", kOp, name));
  std::vector<float> range = JsonFloatsOf(*range_value, "rotation_range");
  if (range.empty()) return Refuse(fmt::format("{}: invalid json, actions::rotation_range is empty = {}", kOp, name));
  // A range as long as the list leaves out its start, which is then 0: the list {10, 11} with the
  // range {30, 60} becomes {0, 30, 60}. This has to happen before the length and order checks,
  // which expect the full form.
  if (range.size() == list.size()) range.insert(range.begin(), 0.0f);
  // Each blendshape needs a segment of its own, so n entries take n + 1 bounds.
  if (range.size() != list.size() + 1)
    return Refuse(fmt::format("{}: invalid json, actions::list = {}, actions::rotation_range = {}", kOp,
                              VectorToString(list), VectorToString(range)));
  const int32_t angle = JsonIntOf(*angle_value, "eular_angle_index");
  // 0, 1 and 2 select x, y and z of the rotation. Firing would quietly use x for other values, so
  // they are refused here.
  if (angle < 0 || angle > 2)
    return Refuse(fmt::format("{}: invalid json, actions::{} has invalid eular_angle_index = {}", kOp, name, angle));
  const int32_t weight_angle = JsonIntOf(*weight_value, "weight_eular_angle_index");
  if (weight_angle < 0 || weight_angle > 2)
    return Refuse(fmt::format("{}: invalid json, actions::{} has invalid weight_eular_angle_index = {}", kOp, name,
                              weight_angle));
  // With false the driving angle is negated before it is compared with the range, which lets
  // ascending thresholds describe a negative rotation.
  const bool sign = BoolOr(value, "sign", true);
  if (!CheckBlendshapes(name, list)) return false;
  // Firing divides by the second bound and by the width of each segment.
  const bool ascending = std::adjacent_find(range.begin(), range.end(), std::greater_equal<float>()) == range.end();
  // range[1] exists, because a list that is not empty has led to at least two bounds. Equal
  // neighbours such as {0, 30, 30} are refused, and so is the single bound {-30}, which becomes
  // {0, -30}.
  if (!ascending || range[1] == 0.0f)
    return Refuse(
        fmt::format("{}: invalid json, actions::{} has invalid rotation_range = {}", kOp, name, VectorToString(range)));
  action = TriggerAction(name, list, range, angle, weight_angle, priority, sign);
  return true;
}

bool Reader::ReadColourAction(const std::string& name, const json& value, int32_t priority, bool random,
                              TriggerAction& action) {
  const json* colour_name = JsonMember(value, "color_name");
  const json* list_value = JsonMember(value, "color_list");
  if (!colour_name || !list_value)
    return Refuse(fmt::format("{}: invalid json, actions::{} has no color_name or color_list", kOp, name));
  const std::string slot = colour_name->get<std::string>();
  std::vector<std::vector<float>> colours;
  // get_ref raises for a value that is not an array, and a colour that is not made of numbers
  // raises in the conversion.
  for (const json& colour : list_value->get_ref<const json::array_t&>())
    colours.push_back(JsonFloatsOf(colour, "color_list"));
  // Firing picks a colour by position and takes the modulo by the list's size, so an empty list
  // cannot be accepted.
  if (colours.empty()) return Refuse(fmt::format("{}: invalid json, actions::{} has an empty color_list", kOp, name));
  for (size_t i = 0; i < colours.size(); ++i)
    if (!IsColour(colours[i]))
      return Refuse(
          fmt::format("{}: invalid json, actions::{}::color_list::{}.size = {}", kOp, name, i, colours[i].size()));
  action = TriggerAction(name, slot, std::move(colours), priority, random);
  return true;
}

// Accepts 0 up to kBlendshapeIndexLimit - 1, the same bounds that ProcessExpresssion applies
// before it grows or writes the expression vector.
bool Reader::CheckBlendshapes(const std::string& name, const std::vector<int32_t>& list) const {
  for (int32_t index : list)
    if (index < 0 || index >= kBlendshapeIndexLimit)
      return Refuse(fmt::format("{}: invalid json, actions::{} has invalid blendshape index = {}", kOp, name, index));
  return true;
}

bool Reader::ReadCondition(const std::string& name, const json& value) {
  const json* type_value = JsonMember(value, "type");
  if (!type_value) return Refuse(fmt::format("{}: invalid json, conditions::{} has no type", kOp, name));
  TriggerCondition condition;
  if (!LookupName(TriggerConditionTypeNameMap, type_value->get<std::string>(), condition.type))
    return Refuse(fmt::format("{}: invalid json, conditions::{} unknown TRIGGER_CONDITION_TYPE", kOp, name));
  condition.name = name;
  // The interval is required for this type alone; the other types work by their mere presence in a
  // group.
  if (condition.type == TRIGGER_CONDITION_TYPE::interval_time) {
    const json* interval = JsonMember(value, "interval_time");
    if (!interval) return Refuse(fmt::format("{}: invalid json, conditions::{} has no interval_time", kOp, name));
    condition.interval_time = JsonFloatOf(*interval, "interval_time");
  }
  conditions.insert_or_assign(name, std::move(condition));
  return true;
}

// Reads one group after the sections it refers to. Its action type is not written in the file but
// follows from the actions of its triggers.
bool Reader::ReadGroup(const json& value) {
  const json* name_value = JsonMember(value, "name");
  if (!name_value) return Refuse(fmt::format("{}: invalid json, has no name in trigger_groups::", kOp));
  const std::string name = name_value->get<std::string>();
  where = "trigger_groups::" + name;
  const json* triggers_value = JsonMember(value, "triggers");
  if (!triggers_value) return Refuse(fmt::format("{}: invalid json, has no triggers in trigger_groups::{}", kOp, name));
  // Passed to ReadTrigger by reference: the first trigger sets it and the later ones have to
  // agree. It is settled before the different_from check needs it.
  TRIGGER_ACTION_TYPE type = TRIGGER_ACTION_TYPE::unknown;
  std::vector<Trigger> triggers;
  for (const auto& element : triggers_value->items())
    if (!ReadTrigger(name, element.value(), type, triggers)) return false;
  // Besides having nothing to fire, a group without triggers would keep the type unknown.
  if (triggers.empty()) return Refuse(fmt::format("{}: invalid json, has no triggers in trigger_groups::{}", kOp, name));

  std::vector<std::string> condition_names;
  // Conditions are optional, but a name that is given has to exist in this file; there is no
  // global table to fall back on as there is for events and actions.
  if (const json* names = JsonMember(value, "conditions")) {
    condition_names = names->get<std::vector<std::string>>();
    for (const std::string& condition : condition_names)
      if (!conditions.count(condition))
        return Refuse(fmt::format("{}: no condition {} in conditions::", kOp, condition));
  }
  std::string dc_name, different_from;
  // Used when params or the member is absent. It is the time over which a bs_anim group moves its
  // weights, in the same unit as the dt of an update.
  float max_time = 0.1f;
  const json* params = JsonMember(value, "params");
  if (params && params->is_object()) {
    dc_name = JsonStringOr(*params, "dc_name");
    max_time = JsonFloatOr(*params, "expr_transition_max_time", max_time);
    different_from = JsonStringOr(*params, "different_from");
  }
  // Tests whether the member is present, not whether the name is empty, so an empty different_from
  // still has to match a group.
  if (params && JsonMember(*params, "different_from")) {
    // groups does not contain the current group yet, so a reference to itself or to a later group
    // fails as well.
    auto earlier = std::find_if(groups.begin(), groups.end(),
                                [&](const TriggerGroup& group) { return group.name == different_from; });
    if (earlier == groups.end())
      return Refuse(fmt::format("{}: invalid json, have no trigger_group = {} before trigger_group = {}", kOp,
                                different_from, name));
    // The comparison at firing time reads the other group's uv_index, which only a group of the
    // same action type keeps up to date.
    if (earlier->action_type != type)
      return Refuse(fmt::format(
          "{}: invalid json, trigger_group = {} and different_from_trigger_group = {} have different action type", kOp,
          name, different_from));
  }
  groups.emplace_back(name, triggers, condition_names, type, dc_name, different_from, max_time);
  return true;
}

// Names the file lacks come from the scene's global tables, copied in when used.
bool Reader::ReadTrigger(const std::string& group, const json& value, TRIGGER_ACTION_TYPE& type,
                         std::vector<Trigger>& triggers) {
  const json* name = JsonMember(value, "name");
  const json* event_names = JsonMember(value, "events");
  const json* action_name = JsonMember(value, "action");
  if (!name || !event_names || !action_name)
    return Refuse(fmt::format("{}: invalid json, has no name, events or action in trigger_groups::{}::triggers::", kOp,
                              group));
  // The names are converted before the lookups, so a trigger with a value of the wrong kind raises
  // before a global entry is copied in.
  const std::string trigger_name = name->get<std::string>();
  const std::vector<std::string> trigger_events = event_names->get<std::vector<std::string>>();
  for (const std::string& event : trigger_events) {
    // The file's own event takes precedence over a global one of the same name. An event already
    // copied for an earlier trigger is found here too.
    if (events.count(event)) continue;
    auto global = global_events_.find(event);
    if (global == global_events_.end()) return Refuse(fmt::format("{}: no event {} in events:: or g_events", kOp, event));
    events.emplace(event, global->second);
  }
  const std::string action = action_name->get<std::string>();
  auto local = actions.find(action);
  if (local == actions.end()) {
    auto global = global_actions_.find(action);
    if (global == global_actions_.end())
      return Refuse(fmt::format("{}: no action {} in actions:: or g_actions", kOp, action));
    // The iterator returned by emplace lets the type check below treat a copied global action like
    // a local one.
    local = actions.emplace(action, global->second).first;
  }
  // The first trigger fixes the group's type. If it uses a uv_anim action and the second a
  // color_change action, the file is refused, because a group applies the effect of a single type.
  if (type == TRIGGER_ACTION_TYPE::unknown) {
    type = local->second.type;
  } else if (local->second.type != type) {
    return Refuse(fmt::format("{}: in trigger_groups::{}::triggers::, there are different action type {} and {}", kOp,
                              group, static_cast<int32_t>(type), static_cast<int32_t>(local->second.type)));
  }
  triggers.emplace_back(trigger_name, trigger_events, action);
  return true;
}

}  // namespace

// Returns true only if the whole file was accepted. On success out is replaced, while animations
// is appended to, so components already in the vector stay.
bool loadTriggerJson(CRawItem* item, const std::string& text, TriggerComponent& out,
                     std::vector<std::shared_ptr<AnimationComponent>>& animations,
                     const std::unordered_map<std::string, TriggerEvent>& global_events,
                     const std::unordered_map<std::string, TriggerAction>& global_actions, const BoneMap& bone_map) {
  // Empty text is turned down without a log line, unlike text that fails to parse.
  if (text.empty()) return false;
  // Declared outside the try block so that the handler can still read where and name the section
  // that raised.
  Reader reader(item, global_events, global_actions, bone_map);
  try {
    const json root = kelo::ParseJsonText(text, "trigger.json");
    // Tested before Read, which looks up its sections as members of an object.
    if (!root.is_object())
      return Refuse(fmt::format("{}: invalid json, the root of trigger.json is {}, not an object", kOp, root.type_name()));
    if (!reader.Read(root)) return false;
    const auto loaded = reader.Animations();
    // Built from the reader's results before either output is touched, so an exception raised here
    // still leaves both unchanged.
    TriggerComponent component(reader.events, reader.actions, reader.conditions, reader.groups, reader.preprocess);
    // Reserving first means that the insert below does not have to allocate, so animations is not
    // left half extended.
    animations.reserve(animations.size() + loaded.size());
    animations.insert(animations.end(), loaded.begin(), loaded.end());
    out = std::move(component);
    return true;
  } catch (const std::exception& e) {
    // A syntax error, a value of the wrong JSON kind or a number out of range rejects the file.
    if (reader.where.empty()) KLOGE(LOG_MODULE_AVT, "{}: invalid json, {}", kOp, e.what());
    else KLOGE(LOG_MODULE_AVT, "{}: invalid json, {}: {}", kOp, reader.where, e.what());
    // Components created before the error were not handed out, and the Reader drops its references
    // to them on return.
    return false;
  }
}

}  // namespace Controller
