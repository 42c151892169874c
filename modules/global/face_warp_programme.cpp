/*
 * Keeps one process-wide programme pointer, null until the setter runs; a later call replaces it.
 */
#include "modules/global/face_warp_programme.h"

namespace kelo {
namespace {
FaceWarpProgramme g_programme = nullptr;
}  // namespace

void SetFaceWarpProgramme(FaceWarpProgramme programme) { g_programme = programme; }
FaceWarpProgramme GetFaceWarpProgramme() { return g_programme; }

}  // namespace kelo
