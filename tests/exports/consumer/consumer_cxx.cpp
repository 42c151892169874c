// A C++ host: both installed headers compile together, and every function kelo_cxx_api.h declares
// links against the installed library under the symbol the header gives it.
#include <kelo/kelo.h>
#include <kelo/kelo_cxx_api.h>

#include <cstdio>

// Proves linkage by taking function addresses rather than by calling anything with real data. Each
// address goes into a table, so the linker must resolve its symbol before the program can exist.
// At run time the non-null entries are counted, the count is printed with the library's version
// text, and the exit code tells whether every entry was filled.
int main() {
  using Function = void (*)();
  // The casts only bring unlike signatures to one element type; nothing is called through these
  // pointers. calcAngle is overloaded, so a static_cast must first pick the signature, once for
  // raw pointers and once for vectors.
  const Function functions[] = {
      reinterpret_cast<Function>(&vkInitReal),
      reinterpret_cast<Function>(&vkLoadExtendedARData),
      reinterpret_cast<Function>(&vkGetFaceInfo_Impl),
      reinterpret_cast<Function>(&vkGetAIInfo_Impl),
      reinterpret_cast<Function>(&GetFaceRotationEuler),
      reinterpret_cast<Function>(&ExpressionDetectorGetResultExpressionType),
      reinterpret_cast<Function>(&TongueDirectionDetector),
      reinterpret_cast<Function>(&PreCheckInfoAccess),
      reinterpret_cast<Function>(&vkTrackFace_Impl),
      reinterpret_cast<Function>(&vkHumanProcessorSetResetEveryNFrames),
      reinterpret_cast<Function>(&vkGetInputCameraMatrix),
      reinterpret_cast<Function>(&ConvertMatrix),
      reinterpret_cast<Function>(&vkGetOutputResolution),
      reinterpret_cast<Function>(&vkGetMultiSamples),
      reinterpret_cast<Function>(&vkRenderItemsEx2_Impl),
      reinterpret_cast<Function>(&InputProcess),
      reinterpret_cast<Function>(&OutputProcess),
      reinterpret_cast<Function>(&ApplyNMSFast),
      reinterpret_cast<Function>(&DecodeBBoxes),
      reinterpret_cast<Function>(&IntersectBBox),
      reinterpret_cast<Function>(&ClipBBox),
      reinterpret_cast<Function>(&BBoxSize),
      reinterpret_cast<Function>(&distanceP),
      reinterpret_cast<Function>(static_cast<float (*)(const float*, const float*)>(&calcAngle)),
      reinterpret_cast<Function>(
          static_cast<float (*)(const std::vector<float>&, const std::vector<float>&)>(&calcAngle)),
      reinterpret_cast<Function>(&calcInterpolatePoints),
      reinterpret_cast<Function>(&RotateVector),
      reinterpret_cast<Function>(&makeup_distanceP),
      reinterpret_cast<Function>(&makeupPointsCalc),
      reinterpret_cast<Function>(&crossProduct),
      reinterpret_cast<Function>(&SeparateChannels),
  };
  int linked = 0;
  // The comparison adds 1 or 0, so the full table gives 31.
  for (Function f : functions) linked += f != nullptr;
  std::printf("%d C++ exports linked, %s\n", linked, vkGetVersion());
  // The expected count comes from the array itself, so a new entry needs no other change.
  return linked == int(sizeof functions / sizeof functions[0]) ? 0 : 1;
}
