// The face and AI queries without the global mutex, for callers that already hold it (the
// frame drivers and the face objects); the exported queries lock and call these.
#pragma once

#include <cstdint>

namespace kelo {

int FaceInfoQuery(int face_id, const char* name, void* pret, int num, bool processed);
int AIInfoQuery(int index, const char* name, void* pret, int num, bool rotated);
int FaceRotationEulerQuery(int face_id, void* out, bool processed);
int ExpressionTypeQuery(int face_id, void* out, bool processed);
int TongueDirectionQuery(int face_id, void* out, int num, bool processed);

// Gaze values from the 46 expression coefficients, each in [-1, 1].
struct Gaze {
  float vertical = 0.f;
  float horizontal = 0.f;
};
Gaze GazeFromExpression(const float* e);
// The gaze quaternion (x, y, z, w): the shortest rotation of (0, 0, -1) onto the gaze direction.
void GazeQuaternion(const Gaze& gaze, float* q);

}  // namespace kelo
