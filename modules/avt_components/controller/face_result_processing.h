// The arithmetic between the face tracker's raw values and what drives an avatar's head, face and
// camera: taking in a host's face record, expression post-processing by age level, head-rotation
// offsets and roll limits, the reflected view of the ground mirror.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/instance/data_records.h"

struct FaceProcessorResult;

namespace Controller {

class Instance;

using ExprPostprocessTable = std::map<std::string, std::vector<ExprPostprocess>>;

// Copies the record's tracking values into the instance state. False, changing nothing, for a
// null instance or record, an instance whose face data do not come from outside (type 2 or 3), or
// a record whose size field is not 296.
bool SetterFaceCaptureOuterPtr_Impl(std::shared_ptr<Instance> instance, const void* record);
// The same from a record already read.
bool SetterFaceCaptureOuterPtr_Impl(Instance& instance, const FaceProcessorResult& record);

// Drives target coefficients from driving ones by the breakpoints of the age level's entries (or
// "default"'s); the expression grows to every index named.
void PostProcessExpression(std::vector<float>& expression, const ExprPostprocessTable& table,
                           const std::string& age_level);
// rotation * Rz * Ry * Rx of the offsets (degrees), the roll then clamped to the range (degrees);
// a full range and no offset give the rotation back unchanged.
glm::vec4 PostProcessFaceProcessorRotation(glm::vec4 rotation, glm::vec3 delta_degrees, glm::vec2 z_range_degrees);
// rotation * Rz * Ry * Rx of the Euler angles (degrees); unchanged when all are within 0.001.
glm::vec4 QuaterionMul(glm::vec4 rotation, glm::vec3 euler_degrees);
// Moves the translation by angles of the rotation, by the input's rotation relative to the offset.
glm::vec3 PostProcessFaceProcessorTranslation(glm::vec3 translation, glm::vec4 rotation, glm::vec3 scale, int mode,
                                              int second, int rotation_offset);
// Mirrors the first 46 coefficients left to right, padding to 46.
void FlipHorizontalExpression(std::vector<float>& expression);
// The view of the camera reflected in the plane y = height, side and up axes reversed.
glm::mat4 GetFlipViewMatrix(glm::vec3 eye, glm::vec3 centre, glm::vec3 up, float height);

}  // namespace Controller
