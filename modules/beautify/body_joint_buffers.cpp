// The body-joint overlay buffers: a quad a joint and a line a bone of every tracked person, in
// clip space of the output image, uploaded into buffers the item's script made through gl.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_body.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "modules/webgl/script_gl_names.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace beautify_body {
namespace {

constexpr int kJoints = JointLayout::kJointsPerPerson;
// Two triangles sharing the diagonal from (1, 1) to (-1, -1), six vertices a quad. Without scores,
// BuildMarkers also writes these values as the last two floats of a vertex.
constexpr float kCorners[6][2] = {{1, 1}, {-1, 1}, {-1, -1}, {-1, -1}, {1, -1}, {1, 1}};

bool JointIndexOk(int j) { return j >= 0 && j < kJoints; }

// A script number names a GL buffer the item made, never anything else (another item's neither).
bool ScriptBuffer(const char* who, int name) {
  using kelo::webgl::ScriptGLKind;
  // The sign test comes first, as the casts would turn a negative number into a large name.
  // glIsBuffer is false for a name that was generated but never bound, so the script must have
  // bound the buffer once.
  if (name > 0 && kelo::webgl::IsScriptName(ScriptGLKind::kBuffer, uint32_t(name)) &&
      kelo::webgl::ReachOf(ScriptGLKind::kBuffer, uint32_t(name)) == kelo::webgl::Reach::kOwn &&
      glIsBuffer(GLuint(name)))
    return true;
  KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: {} is not a buffer of the item", who, name);
  return false;
}

// Both sizes are divisors in BuildMarkers and BuildBones, so zero has to be stopped here.
bool FrameSizeOk(const char* who) {
  if (g_context.g_image_w > 0 && g_context.g_image_h > 0) return true;
  KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: no output size", who);
  return false;
}

// Replaces the buffer's whole store, so its size follows the data, and leaves GL_ARRAY_BUFFER
// unbound rather than restoring the earlier binding.
void Upload(int buffer, const std::vector<float>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::vector<int> HiddenJoints(const DukValue& hidden) {
  if (hidden.type() == DukValue::UNDEFINED) return {};
  return hidden.asVector<int>();
}

std::vector<std::vector<int>> BonePairs(const DukValue& pairs) {
  std::vector<std::vector<int>> out;
  for (const DukValue& pair : pairs.asVector<DukValue>()) out.push_back(pair.asVector<int>());
  return out;
}

// Every person's points, laid out kJoints a person (short results padded, so the people after
// keep their place); counts gets each person's own joints, at most kJoints.
void PeoplesJoints(std::vector<float>& joints, std::vector<int>& counts, std::vector<float>* scores) {
  VkAIWrapper& ai = VkAIWrapper::Instance();
  const int people = ai.HumanProcessorGetNumResults();
  joints.clear();
  counts.clear();
  if (scores) scores->clear();
  std::vector<float> scratch;
  for (int p = 0; p < people; ++p) {
    int count = 0;
    // The count is in floats, two a joint. The points are used up within this turn of the loop,
    // because the next call is handed the same scratch.
    const float* points = ai.HumanProcessorGetResultJoint2ds(scratch, p, &count, true);
    if (!points) count = 0;
    // A count of 34 floats gives 17 joints, if the layout has room for that many.
    counts.push_back(std::clamp(count / 2, 0, kJoints));
    for (int i = 0; i < 2 * kJoints; ++i) joints.push_back(i < count ? points[i] : -1.f);
    if (!scores) continue;
    int n = 0;
    const float* s = ai.HumanProcessorGetResultJointScores(p, &n);
    // Each score is stored twice to keep scores parallel to joints: joint i has both at 2i and 2i
    // + 1. A missing score becomes 0.
    for (int j = 0; j < kJoints; ++j) {
      const float v = s && j < n ? s[j] : 0.f;
      scores->push_back(v);
      scores->push_back(v);
    }
  }
}

bool AnyJoint(const std::vector<int>& counts) {
  return std::any_of(counts.begin(), counts.end(), [](int n) { return n > 0; });
}

}  // namespace

// Writes 24 floats a joint: six corners of x, y and two extra values. It changes joints in place
// for the hidden ones, which BuildBones then sees if it is given the same vector afterwards.
void BuildMarkers(std::vector<float>& joints, const std::vector<int>& counts, float W, float H, float size,
                  const std::vector<int>& hidden, const std::vector<float>* scores, std::vector<float>& markers) {
  // The smaller of the two counts, so a person without a full block of coordinates is left out and
  // not read past the end.
  const size_t people = std::min(counts.size(), joints.size() / (2 * kJoints));
  for (int j : hidden) {
    if (!JointIndexOk(j)) continue;
    for (size_t p = 0; p < people; ++p) {
      // A hidden joint is moved, not removed: its centre lands just outside the -1 edge, and its
      // quad still takes its place in the buffer.
      joints[2 * (p * kJoints + size_t(j))] = -1.f;
      joints[2 * (p * kJoints + size_t(j)) + 1] = -1.f;
    }
  }
  // Clip space is 2 wide, so a size of 20 on a width of 1000 gives hx = 0.01 and a quad 0.02
  // across, which is 10 pixels.
  const float hx = size / W * 0.5f, hy = size / H * 0.5f;
  markers.clear();
  // Only a person's own joints get quads, packed without gaps, so the next person's start depends
  // on the counts before it.
  for (size_t p = 0; p < people; ++p)
    for (size_t j = 0; j < size_t(std::clamp(counts[p], 0, kJoints)); ++j) {
      const size_t i = p * kJoints + j;
      // Maps 0 to -1 and the full size to 1: x = 250 on a width of 1000 gives -0.5. Y is not
      // flipped.
      const float X = 2.f * joints[2 * i] / W - 1.f, Y = 2.f * joints[2 * i + 1] / H - 1.f;
      for (const auto& c : kCorners) {
        markers.push_back(X + c[0] * hx);
        markers.push_back(Y + c[1] * hy);
        markers.push_back(scores ? (*scores)[2 * i] : c[0]);
        markers.push_back(scores ? (*scores)[2 * i + 1] : c[1]);
      }
    }
}

// Unlike the markers, each person has a block of fixed length. A bone that is skipped keeps its
// zeros, a line of no length at the centre, so the block's layout does not depend on which joints
// were found.
void BuildBones(const std::vector<float>& joints, const std::vector<int>& counts, float W, float H,
                const std::vector<std::vector<int>>& pairs, std::vector<float>& bones) {
  const size_t people = std::min(counts.size(), joints.size() / (2 * kJoints));
  bones.assign(people * JointLayout::kBoneFloats, 0.f);
  const size_t usable = std::min(pairs.size(), size_t(JointLayout::kMaxBones));
  for (size_t p = 0; p < people; ++p)
    for (size_t k = 0; k < usable; ++k) {
      const std::vector<int>& pair = pairs[k];
      const int n = std::clamp(counts[p], 0, kJoints);
      // Both ends must be among this person's own joints, which keeps the -1 padding out of the
      // lines.
      if (pair.size() < 2 || pair[0] < 0 || pair[0] >= n || pair[1] < 0 || pair[1] >= n) continue;
      // The slot depends on k alone: pair 3 starts 12 floats into the person's block even if pairs
      // before it were skipped.
      float* out = &bones[p * JointLayout::kBoneFloats + 4 * k];
      for (size_t end = 0; end < 2; ++end) {
        const size_t j = p * kJoints + size_t(pair[end]);
        *out++ = 2.f * joints[2 * j] / W - 1.f;
        *out++ = 2.f * joints[2 * j + 1] / H - 1.f;
      }
    }
}

void BeautifyBody::Update2DBodyBuffer(int jointBuffer, int boneBuffer, float size, const DukValue& pairs,
                                      const DukValue& hidden) {
  static constexpr char kWho[] = "BeautifyBody::Update2DBodyBuffer";
  if (!ScriptBuffer(kWho, jointBuffer) || !ScriptBuffer(kWho, boneBuffer) || !FrameSizeOk(kWho)) return;
  std::vector<float> joints;
  std::vector<int> counts;
  PeoplesJoints(joints, counts, nullptr);
  // With no joint found, both buffers keep what was uploaded last.
  if (!AnyJoint(counts)) return;
  const float W = float(g_context.g_image_w), H = float(g_context.g_image_h);
  std::vector<float> markers, bones;
  // Has to run before BuildBones, so that bones ending in a hidden joint follow it to its moved
  // position.
  BuildMarkers(joints, counts, W, H, size, HiddenJoints(hidden), nullptr, markers);
  BuildBones(joints, counts, W, H, BonePairs(pairs), bones);
  Upload(jointBuffer, markers);
  Upload(boneBuffer, bones);
}

// Draws markers only, and puts the joint's score where the corner values otherwise go, so a shader
// can show it.
void BeautifyBody::Update2DBodyBufferDebug(int jointBuffer, float size, const DukValue& hidden) {
  static constexpr char kWho[] = "BeautifyBody::Update2DBodyBufferDebug";
  if (!ScriptBuffer(kWho, jointBuffer) || !FrameSizeOk(kWho)) return;
  std::vector<float> joints, scores;
  std::vector<int> counts;
  PeoplesJoints(joints, counts, &scores);
  if (!AnyJoint(counts)) return;
  const float W = float(g_context.g_image_w), H = float(g_context.g_image_h);
  std::vector<float> markers;
  BuildMarkers(joints, counts, W, H, size, HiddenJoints(hidden), &scores, markers);
  Upload(jointBuffer, markers);
}

}  // namespace beautify_body
