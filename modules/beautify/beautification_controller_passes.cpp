// The controller's per-frame entries. Their passes (whole-image smoothing and colour, the per-face
// skin stages, the second-stage filters, the feature warps, the video filter and the
// green-background checks) are not built yet: each draws nothing and reports that it did not run.
#include "modules/beautify/beautification_controller.h"

int BeautificationController::BeautifyImage() { return 0; }

int BeautificationController::FilterImage() { return 0; }

int BeautificationController::FilterImage2() { return 0; }

int BeautificationController::CheckBackgroundGreen() { return 0; }

int BeautificationController::CheckBackgroundGreen2() { return 0; }

int BeautificationController::FaceWarp() { return 0; }

int BeautificationController::VideoFilters() { return 0; }
