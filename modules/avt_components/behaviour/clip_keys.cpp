/*
 * Checks the float arrays of one clip in place and scales its rotation keys to unit length. The
 * arrays are taken in table order and a null one is skipped; the first bad float or zero-length
 * rotation ends the work with an exception. Rotations handled before that point stay normalised,
 * since nothing is rolled back.
 */
#include "modules/avt_components/behaviour/clip_keys.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "core/mesh/package_floats.h"

namespace Controller {
namespace {

constexpr size_t kRotationFloats = 4;

struct ClipFile {
  std::shared_ptr<FloatArray> AnimData::*array;
  const char* file;
  bool rotations;
};
constexpr ClipFile kClipFiles[] = {
    {&AnimData::anim_translate, "anim_translate.bin", false}, {&AnimData::anim_rotate, "anim_rotate.bin", true},
    {&AnimData::anim_scale, "anim_scale.bin", false},         {&AnimData::anim_expression, "anim_expression.bin", false},
    {&AnimData::anim_local, "anim_local.bin", false},
};

[[noreturn]] void Refuse(const std::string& folder, const ClipFile& clip, size_t at, const std::string& fault) {
  throw std::invalid_argument(fmt::format("{}{}: float {} {}", folder, clip.file, at, fault));
}

}  // namespace

void PrepareClipKeys(AnimData& data, const std::string& folder) {
  for (const ClipFile& clip : kClipFiles) {
    FloatArray* values = (data.*clip.array).get();
    if (!values) continue;
    for (size_t i = 0; i < values->size(); ++i)
      if (!kelo::UsablePackageFloat((*values)[i]))
        Refuse(folder, clip, i,
               fmt::format("holds {}, not a finite value of at most {}", (*values)[i], kelo::kMaxPackageFloat));
    if (!clip.rotations) continue;
    for (size_t q = 0; q + kRotationFloats <= values->size(); q += kRotationFloats) {
      float* key = values->data() + q;
      // Every float has passed the bound by now: at 1e18 the four squares sum to 4e36, below the
      // float maximum of about 3.4e38, so the length cannot overflow.
      const float length = std::sqrt(key[0] * key[0] + key[1] * key[1] + key[2] * key[2] + key[3] * key[3]);
      if (!(length > 0.0f)) Refuse(folder, clip, q, "starts a rotation of length 0");
      for (size_t c = 0; c < kRotationFloats; ++c) key[c] /= length;
    }
  }
}

}  // namespace Controller
