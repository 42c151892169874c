/*
 * Keeps a look-at camera as two sets of values, rest and current, and turns the current set into
 * flat float records. The constructor fills the rest set and copies it over through Reset; after
 * that the setters here touch current values only, so Reset can undo them. Both record forms read
 * the current set, while GetLocalOrigin reads the rest set. The list forms size their list and
 * then hand over to the buffer forms, which hold the layout.
 */
#include "animator/animation/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "animator/base/json_value.h"
#include "utils/log.h"

namespace animator {
namespace {

constexpr int kInitValues = 10;
constexpr int kModeValue = 10;
constexpr float kOrthographicAbove = 0.5f;
constexpr int kMatF17 = 17;
constexpr int kLookAt10 = 10;

glm::vec3 Vec3At(float const* data) { return glm::vec3(data[0], data[1], data[2]); }

float* Put(float* out, glm::vec3 const& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  return out + 3;
}

}  // namespace

Camera::Camera(float const* data, int size) {
  if (data == nullptr || size < kInitValues) {
    KLOGE(LOG_MODULE_ANIMATION, "Camera init data size error !!!");
    // Leaving here keeps the member defaults in both sets, as nothing has been assigned yet.
    return;
  }
  camera_position_origin = Vec3At(data);
  lookat_position_origin = Vec3At(data + 3);
  camera_up_origin = Vec3At(data + 6);
  camera_fov_orthsize_origin = data[9];
  // The size is tested first, so the eleventh value is read only when it is there. Exactly 0.5
  // stays Perspective and 1.0 gives Orthographic; with just 10 values the mode is Perspective.
  project_mode_origin =
      size > kModeValue && data[kModeValue] > kOrthographicAbove ? ProjectMode::Orthographic : ProjectMode::Perspective;
  // Without this the current values would keep their zero defaults until somebody called Reset.
  Reset();
}

rapidjson::Value Camera::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("camera_position_origin", to_value(camera_position_origin, document), allocator);
  out.AddMember("lookat_position_origin", to_value(lookat_position_origin, document), allocator);
  out.AddMember("camera_up_origin", to_value(camera_up_origin, document), allocator);
  out.AddMember("camera_fov_orthsize_origin", to_value(camera_fov_orthsize_origin, document), allocator);
  out.AddMember("camera_position", to_value(camera_position, document), allocator);
  out.AddMember("lookat_position", to_value(lookat_position, document), allocator);
  out.AddMember("camera_up", to_value(camera_up, document), allocator);
  out.AddMember("camera_fov_orthsize", to_value(camera_fov_orthsize, document), allocator);
  out.AddMember("project_mode", to_value(to_string(project_mode), document), allocator);
  return out;
}

nlohmann::json Camera::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["camera_position_origin"] = to_value(camera_position_origin);
  out["lookat_position_origin"] = to_value(lookat_position_origin);
  out["camera_up_origin"] = to_value(camera_up_origin);
  out["camera_fov_orthsize_origin"] = static_cast<double>(camera_fov_orthsize_origin);
  out["camera_position"] = to_value(camera_position);
  out["lookat_position"] = to_value(lookat_position);
  out["camera_up"] = to_value(camera_up);
  out["camera_fov_orthsize"] = static_cast<double>(camera_fov_orthsize);
  out["project_mode"] = to_string(project_mode);
  return out;
}

void Camera::Reset() {
  camera_position = camera_position_origin;
  lookat_position = lookat_position_origin;
  camera_up = camera_up_origin;
  camera_fov_orthsize = camera_fov_orthsize_origin;
  project_mode = project_mode_origin;
}

void Camera::GetLocalOrigin(std::vector<glm::vec3>& positions, std::vector<glm::vec3>& lookats,
                            std::vector<glm::vec3>& ups, std::vector<float>& fovs) {
  // These are the rest values even after a setter has moved the camera; elements past the first
  // are left alone.
  if (!positions.empty()) positions[0] = camera_position_origin;
  if (!lookats.empty()) lookats[0] = lookat_position_origin;
  if (!ups.empty()) ups[0] = camera_up_origin;
  if (!fovs.empty()) fovs[0] = camera_fov_orthsize_origin;
}

void Camera::GetResult_MatF17(std::vector<float>& out) {
  // The old contents need no clearing when the length already fits, because the buffer form
  // overwrites all 17 values.
  if (out.size() != kMatF17) out.assign(kMatF17, 0.0f);
  GetResult_MatF17(out.data(), kMatF17);
}

void Camera::GetResult_MatF17(float* out, int size) {
  if (out == nullptr || size < kMatF17) return;
  // The eye and the look-at point must differ, and the up vector must not lie along the line
  // between them: lookAtRH normalises their difference and its cross product with up, and a zero
  // length there gives no usable matrix.
  const glm::mat4 view = glm::lookAtRH(camera_position, lookat_position, camera_up);
  // glm indexes a matrix by column first, so the view's translation lands in floats 12, 13 and 14.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[4 * c + r] = view[c][r];
  out[16] = camera_fov_orthsize;
}

void Camera::GetResult_LookAt10(std::vector<float>& out) {
  if (out.size() != kLookAt10) out.assign(kLookAt10, 0.0f);
  GetResult_LookAt10(out.data(), kLookAt10);
}

// Eye goes to floats 0-2, look-at point to 3-5 and up to 6-8, so the pointer Put returns last is
// float 9, the field of view or size.
void Camera::GetResult_LookAt10(float* out, int size) {
  if (out == nullptr || size < kLookAt10) return;
  *Put(Put(Put(out, camera_position), lookat_position), camera_up) = camera_fov_orthsize;
}

void Camera::SetProjectMode(int mode) {
  project_mode = mode != 0 ? ProjectMode::Orthographic : ProjectMode::Perspective;
}

// This need not be the number given to SetProjectMode: modes 2 and 7 are both stored as
// Orthographic and read back alike.
int Camera::GetProjectMode() { return static_cast<int>(project_mode); }

// Only the first three values are read, and the view matrix follows at the next GetResult call,
// since no matrix is stored here.
bool Camera::SetCameraLookAt(float* v, int size) {
  if (v == nullptr || size < 3) return false;
  lookat_position = Vec3At(v);
  return true;
}

bool Camera::SetCameraPosition(float* v, int size) {
  if (v == nullptr || size < 3) return false;
  camera_position = Vec3At(v);
  return true;
}

}  // namespace animator
