// The AI wrapper's tracking camera as the context hands it to the projection functions. Until
// the wrapper is built the values are held here (the AI library's default field of view of 60
// degrees, no focal length) and whoever drives the camera sets them; kelo_context_camera.cpp
// defines it, and goes when the wrapper gives the camera.
#pragma once

namespace kelo {

struct TrackingCamera {
  float fov = 60.f;
  float focal_length = 0.f;
};
TrackingCamera& TrackingCameraSeam();

}  // namespace kelo
