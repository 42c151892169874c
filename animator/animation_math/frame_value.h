// The six value types of frames and keyframe tracks and the type code each one carries.
#pragma once

#include <concepts>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/base/enums.h"

namespace animator {

template <typename T>
concept FrameValue = std::same_as<T, float> || std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3> ||
                     std::same_as<T, glm::vec4> || std::same_as<T, glm::quat> || std::same_as<T, glm::mat4>;

// Values that combine by product (quaternions, matrices) rather than by sum.
template <typename T>
concept ProductValue = std::same_as<T, glm::quat> || std::same_as<T, glm::mat4>;

template <FrameValue T>
inline constexpr FrameType kFrameTypeOf = std::same_as<T, float>       ? FrameType::Float
                                          : std::same_as<T, glm::vec2> ? FrameType::Vec2
                                          : std::same_as<T, glm::vec3> ? FrameType::Vec3
                                          : std::same_as<T, glm::vec4> ? FrameType::Vec4
                                          : std::same_as<T, glm::quat> ? FrameType::Quat
                                                                       : FrameType::Mat4;

// Floats per value in a flat array: a quaternion x, y, z, w; a matrix column by column.
template <FrameValue T>
inline constexpr int kFloatsOf = std::same_as<T, float> ? 1 : sizeof(T) / sizeof(float);

}  // namespace animator
