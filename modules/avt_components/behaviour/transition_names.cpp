/*
 * Defines the maps that turn the words of a transition description into enumeration values. Each
 * map is allocated once during static initialisation and never deleted, so lookups stay valid
 * while other static objects are being destroyed. Code run by another file's static initialisers
 * cannot count on them being ready.
 */
#include "modules/avt_components/behaviour/transition_names.h"

namespace Controller {

const std::unordered_map<std::string, TransitionType>& TransitionTypeNameMap =
    *new std::unordered_map<std::string, TransitionType>{
    {"expression", TransitionType::expression},   {"rotation", TransitionType::rotation},
    {"translation", TransitionType::translation}, {"eye_rotation", TransitionType::eye_rotation},
    {"tongue", TransitionType::tongue},           {"rotation_fix", TransitionType::rotation_fix},
};

// Each value here also serves as a slot index, so adding a condition means raising
// `kTransitionConditionCount` with it.
const std::unordered_map<std::string, TransitionCondition>& TransitionConditionNameMap =
    *new std::unordered_map<std::string, TransitionCondition>{
    {"none", TransitionCondition::none},
    {"track", TransitionCondition::track},
    {"no_track", TransitionCondition::no_track},
};

const std::unordered_map<std::string, TransitionSource>& TransitionSourceNameMap =
    *new std::unordered_map<std::string, TransitionSource>{
    {"last_track_frame", TransitionSource::last_track_frame},
    {"last_confidence_track_frame", TransitionSource::last_confidence_track_frame},
    {"variable", TransitionSource::variable},
    {"transit_data", TransitionSource::transit_data},
};

const std::unordered_map<std::string, TransitionVariable>& TransitionVariableNameMap =
    *new std::unordered_map<std::string, TransitionVariable>{
    {"time", TransitionVariable::time},
};

}  // namespace Controller
