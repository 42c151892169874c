// Context members the script host reads whose owners are not built yet: the aligned mode and the
// AI wrapper's tracking camera. Each definition in context_seam.cpp goes
// when its owner lands.
#pragma once

namespace kelo {

// The AI wrapper's tracking camera as the context hands it to the projection functions. Until
// the wrapper is built the values are held here (the AI library's default field of view of 60
// degrees, no focal length) and whoever drives the camera sets them.
struct TrackingCamera {
  float fov = 60.f;
  float focal_length = 0.f;
};
TrackingCamera& TrackingCameraSeam();

}  // namespace kelo
