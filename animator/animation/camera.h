// A look-at camera target: rest values set once at construction, current values that camera
// pairs and setters change, and the flat records the C API copies out (a right-handed view
// matrix with the field of view or orthographic size, or the look-at values themselves).
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "animator/base/base.h"
#include "animator/base/enums.h"

namespace animator {

class Camera : public Base {
 public:
  // From at least 10 values: eye position (0-2), look-at point (3-5), up vector (6-8), field of
  // view or orthographic size (9); Orthographic when an 11th value is above 0.5. Fewer values (or
  // none) are logged, and the camera holds zeros and Perspective.
  Camera(float const* data, int size);

  // {"Base", the rest values, the current values, "project_mode"}; the rest mode is not dumped.
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Current values, the mode included, back to the rest values.
  void Reset();
  // The first element of each list that is not empty receives the rest value.
  void GetLocalOrigin(std::vector<glm::vec3>& positions, std::vector<glm::vec3>& lookats, std::vector<glm::vec3>& ups,
                      std::vector<float>& fovs);
  // The view matrix column by column (16 floats), then the field of view or size. The list
  // becomes 17 values; the buffer form writes nothing under 17.
  void GetResult_MatF17(std::vector<float>& out);
  void GetResult_MatF17(float* out, int size);
  // Eye position, look-at point, up vector, field of view or size. The list becomes 10 values;
  // the buffer form writes nothing under 10.
  void GetResult_LookAt10(std::vector<float>& out);
  void GetResult_LookAt10(float* out, int size);
  // Orthographic for any non-zero mode; the rest mode is untouched.
  void SetProjectMode(int mode);
  int GetProjectMode();
  // False, changing nothing, for fewer than 3 values.
  bool SetCameraLookAt(float* v, int size);
  bool SetCameraPosition(float* v, int size);

  glm::vec3 camera_position_origin{0.0f};
  glm::vec3 lookat_position_origin{0.0f};
  glm::vec3 camera_up_origin{0.0f};
  float camera_fov_orthsize_origin = 0.0f;
  ProjectMode project_mode_origin = ProjectMode::Perspective;
  glm::vec3 camera_position{0.0f};
  glm::vec3 lookat_position{0.0f};
  glm::vec3 camera_up{0.0f};
  float camera_fov_orthsize = 0.0f;
  ProjectMode project_mode = ProjectMode::Perspective;
};

}  // namespace animator
