// Bundles are JSON scenarios of per-frame results. Anything that does not parse, or has a
// field of the wrong shape, is refused as a whole.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "json_text.h"
#include "standin.h"

namespace vz {
namespace {

using nlohmann::json;

// Raised by Require to abandon a bundle from any depth of the parsing. It derives from
// std::exception through runtime_error, so ParseScenarioText catches it along with the JSON
// library's own errors.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text passed is normally the key at fault, not a full message.
void Require(bool ok, const char* what) {
  if (!ok) throw Malformed(what);
}

// JSON has no spelling for infinities and NaN, which a tracker can still report: a list of
// floats takes them as the strings "inf", "-inf" and "nan".
template <typename T>
T NumberOrSpelled(const json& v, const char* key) {
  // For integer lists this block is left out at compile time, so a string in them fails the number
  // check below.
  if constexpr (std::is_floating_point_v<T>) {
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      if (s == "inf") return std::numeric_limits<T>::infinity();
      if (s == "-inf") return -std::numeric_limits<T>::infinity();
      Require(s == "nan", key);
      return std::numeric_limits<T>::quiet_NaN();
    }
  }
  Require(v.is_number(), key);
  if constexpr (std::is_floating_point_v<T>) {
    // A number beyond the type's range reads as the infinity a tracker of that type would report.
    const double d = v.get<double>();
    // For float, 1e39 becomes infinity and -1e39 negative infinity. Converting such a double
    // directly would be undefined behaviour, so this test must precede the final conversion.
    if (std::fabs(d) > double(std::numeric_limits<T>::max()))
      return d > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
  }
  return v.get<T>();
}

// A missing key gives an empty list, but a key that is there must hold an array, so null is
// refused. One bad element refuses the whole bundle.
template <typename T>
std::vector<T> Numbers(const json& j, const char* key) {
  std::vector<T> out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  Require(it->is_array(), key);
  out.reserve(it->size());
  for (const auto& v : *it) out.push_back(NumberOrSpelled<T>(v, key));
  return out;
}

// Fills an array of fixed size, with N deduced from the array itself. A missing key leaves the
// defaults in place.
template <typename T, size_t N>
void Fixed(const json& j, const char* key, T (&out)[N]) {
  // Looked up here as well as in Numbers to tell a missing key from an empty list: the first keeps
  // the defaults, the second has 0 values where N are needed and is refused.
  auto it = j.find(key);
  if (it == j.end()) return;
  std::vector<T> v = Numbers<T>(j, key);
  Require(v.size() == N, key);
  for (size_t i = 0; i < N; ++i) out[i] = v[i];
}

// Reads one optional number. Booleans count as 1 or 0, and a missing key leaves out untouched, so
// callers set the default beforehand. Spelled infinities are not accepted here, only in lists.
template <typename T>
void Scalar(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  Require(it->is_number() || it->is_boolean(), key);
  out = it->is_boolean() ? static_cast<T>(it->get<bool>()) : it->get<T>();
}

// {"width", "height", "data": [w*h floats]} or {"width", "height", "fill": v}.
Mask ParseMask(const json& j, const char* key) {
  Mask m;
  auto it = j.find(key);
  if (it == j.end()) return m;
  Require(it->is_object(), key);
  Scalar(*it, "width", m.width);
  Scalar(*it, "height", m.height);
  // The product is formed in 64 bits because 65536 by 65536 would overflow an int. The cap is
  // 67108864 values, checked before anything is allocated from these sizes.
  Require(m.width >= 0 && m.height >= 0 && int64_t(m.width) * m.height <= (1 << 26), key);
  size_t n = size_t(m.width) * size_t(m.height);
  if (it->contains("data")) {
    m.data = Numbers<float>(*it, "data");
    // Data must cover the mask exactly, since readers index it by width and height alone.
    Require(m.data.size() == n, key);
  } else {
    float fill = 0;
    Scalar(*it, "fill", fill);
    // A 4 by 2 mask with fill 0.5 gets 8 values of 0.5. When either side is 0 the data stays
    // empty, and the getters then report no mask.
    m.data.assign(n, fill);
  }
  return m;
}

// Works like ParseMask, with channels as a third factor and bytes for values.
Image ParseImage(const json& j, const char* key) {
  Image img;
  auto it = j.find(key);
  if (it == j.end()) return img;
  Require(it->is_object(), key);
  Scalar(*it, "width", img.width);
  Scalar(*it, "height", img.height);
  Scalar(*it, "channels", img.channels);
  Scalar(*it, "format", img.format);
  Require(img.width >= 0 && img.height >= 0 && img.channels >= 0 &&
              int64_t(img.width) * img.height * img.channels <= (1 << 26),
          key);
  size_t n = size_t(img.width) * size_t(img.height) * size_t(img.channels);
  if (it->contains("data")) {
    std::vector<int> bytes = Numbers<int>(*it, "data");
    Require(bytes.size() == n, key);
    // Values are read as int and reduced to their low eight bits, so 300 is stored as 44 and not
    // refused.
    for (int b : bytes) img.data.push_back(static_cast<uint8_t>(b));
  } else {
    int fill = 0;
    Scalar(*it, "fill", fill);
    img.data.assign(n, static_cast<uint8_t>(fill));
  }
  return img;
}

// Members are optional: what the scenario leaves out keeps the defaults of Face or an empty list,
// so a test bundle can name just the fields it needs.
Face ParseFace(const json& j) {
  Require(j.is_object(), "face");
  Face f;
  Fixed(j, "rect", f.rect);
  Scalar(j, "score", f.score);
  Scalar(j, "track_id", f.track_id);
  // These slots are what the eye and brow score getters index, so their order must stay in step
  // with them.
  Scalar(j, "left_eye_score", f.part_scores[0]);
  Scalar(j, "right_eye_score", f.part_scores[1]);
  Scalar(j, "left_brow_score", f.part_scores[2]);
  Scalar(j, "right_brow_score", f.part_scores[3]);
  Scalar(j, "mouth_score", f.mouth_score);
  f.landmarks = Numbers<float>(j, "landmarks");
  f.dense_landmarks = Numbers<float>(j, "dense_landmarks");
  f.landmarks_extra = Numbers<float>(j, "landmarks_extra");
  // Null means the tracker has no rotation, while a missing key means the default one. contains
  // must be asked first, as operator[] on a const object requires the key to exist.
  f.has_rotation = !(j.contains("rotation") && j["rotation"].is_null());
  // Skipped for null because Fixed would refuse it as not being an array.
  if (f.has_rotation) Fixed(j, "rotation", f.rotation);
  f.has_translation = !(j.contains("translation") && j["translation"].is_null());
  if (f.has_translation) Fixed(j, "translation", f.translation);
  f.expression = Numbers<float>(j, "expression");
  f.tongue = Numbers<float>(j, "tongue");
  f.eye_rotation = Numbers<float>(j, "eye_rotation");
  f.armesh = Numbers<float>(j, "armesh");
  f.landmarks_3d = Numbers<float>(j, "landmarks_3d");
  f.pupil_pos = Numbers<float>(j, "pupil_pos");
  f.expression_types = Numbers<int>(j, "expression_types");
  f.emotion_types = Numbers<int>(j, "emotion_types");
  Fixed(j, "mirello_matrix", f.mirello_matrix);
  f.mirello = ParseImage(j, "mirello");
  f.hair = ParseMask(j, "hair_mask");
  f.head = ParseMask(j, "head_mask");
  f.face_occlusion = ParseMask(j, "face_occlusion_mask");
  f.mouth_occlusion = ParseMask(j, "mouth_occlusion_mask");
  f.face_occlusion_matrix = Numbers<float>(j, "face_occlusion_matrix");
  f.mouth_occlusion_matrix = Numbers<float>(j, "mouth_occlusion_matrix");
  // Either no matrix or a full one of six values; the getter passes on a matrix of that size only.
  Require(f.face_occlusion_matrix.empty() || f.face_occlusion_matrix.size() == 6, "face_occlusion_matrix");
  Require(f.mouth_occlusion_matrix.empty() || f.mouth_occlusion_matrix.size() == 6, "mouth_occlusion_matrix");
  return f;
}

Hand ParseHand(const json& j) {
  Require(j.is_object(), "hand");
  Hand h;
  Fixed(j, "rect", h.rect);
  Scalar(j, "score", h.score);
  Scalar(j, "gesture", h.gesture);
  Scalar(j, "track_id", h.track_id);
  return h;
}

// The lists are not checked against each other, so joint scores may differ in number from the
// joints, and each getter reports its own count.
Human ParseHuman(const json& j) {
  Require(j.is_object(), "human");
  Human h;
  Fixed(j, "rect", h.rect);
  Scalar(j, "track_id", h.track_id);
  Scalar(j, "human_state", h.human_state);
  Scalar(j, "scene_state", h.scene_state);
  Scalar(j, "action_type", h.action_type);
  Scalar(j, "action_score", h.action_score);
  h.joint2ds = Numbers<float>(j, "joint2ds");
  h.joint3ds = Numbers<float>(j, "joint3ds");
  h.joint_scores = Numbers<float>(j, "joint_scores");
  h.pof_joint2ds = Numbers<float>(j, "pof_joint2ds");
  h.pof_joint_scores = Numbers<float>(j, "pof_joint_scores");
  h.global_rts = Numbers<float>(j, "global_rts");
  h.bvh = Numbers<float>(j, "bvh");
  h.hand_rects = Numbers<float>(j, "hand_rects");
  h.gesture_scores = Numbers<float>(j, "gesture_scores");
  h.pof_contacts = Numbers<int>(j, "pof_contacts");
  h.gesture_types = Numbers<int>(j, "gesture_types");
  h.mask = ParseMask(j, "mask");
  return h;
}

// Runs parse on each element and keeps their order. An exception from parse passes straight
// through, so one bad entry refuses the bundle.
template <typename T, typename F>
std::vector<T> List(const json& j, const char* key, F parse) {
  std::vector<T> out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  Require(it->is_array(), key);
  for (const auto& e : *it) out.push_back(parse(e));
  return out;
}

Frame ParseFrame(const json& j) {
  Require(j.is_object(), "frame");
  Frame f;
  if (j.contains("tag")) {
    Require(j["tag"].is_number_integer(), "tag");
    // The flag is separate because 0 and negative numbers are valid tags, leaving no value free to
    // mean untagged.
    f.has_tag = true;
    f.tag = j["tag"].get<int64_t>();
  }
  f.faces = List<Face>(j, "faces", ParseFace);
  f.hands = List<Hand>(j, "hands", ParseHand);
  f.humans = List<Human>(j, "humans", ParseHuman);
  f.skin = ParseMask(j, "skin");
  Fixed(j, "skin_matrix", f.skin_matrix);
  f.segment = ParseMask(j, "segment");
  f.delspots = List<DelSpot>(j, "delspot", [](const json& e) {
    Require(e.is_object(), "delspot");
    DelSpot d;
    d.input = ParseImage(e, "input");
    d.output = ParseImage(e, "output");
    // The length of this matrix is not checked, unlike those of the occlusion masks.
    d.matrix = Numbers<float>(e, "matrix");
    return d;
  });
  return f;
}

// The fallback serves only for a missing key; a mesh that is present but wrong refuses the bundle.
Mesh ParseMesh(const json& j, const char* key, Mesh fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  Require(it->is_object(), key);
  Mesh m;
  Scalar(*it, "vertices", m.vertices);
  m.triangles = Numbers<int32_t>(*it, "triangles");
  m.texcoords = Numbers<float>(*it, "texcoords");
  // Triangles come as index triples and texcoords as pairs, so 4 vertices need exactly 8
  // texcoords.
  Require(m.vertices >= 0 && m.triangles.size() % 3 == 0 && m.texcoords.size() == size_t(m.vertices) * 2, key);
  // Guarantees that a triangle can't point past the vertices, so users of the mesh may index by it
  // directly.
  for (int32_t t : m.triangles) Require(t >= 0 && t < m.vertices, key);
  return m;
}

// A unit quad of two triangles, so a processor made from a bare bundle still has a mesh.
Mesh DefaultMesh() {
  Mesh m;
  m.vertices = 4;
  // The two triangles share the edge from 0 to 2. This mesh bypasses ParseMesh, so edits here must
  // keep to its rules by hand.
  m.triangles = {0, 1, 2, 0, 2, 3};
  m.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
  return m;
}

// An output tensor: a list of numbers, or {"size": n, "fill": v, "set": [[index, value], ...]}.
std::vector<float> ParseTensor(const json& j) {
  if (j.is_array()) {
    std::vector<float> out;
    for (const auto& v : j) {
      Require(v.is_number(), "outputs");
      out.push_back(v.get<float>());
    }
    return out;
  }
  Require(j.is_object(), "outputs");
  int size = 0;
  float fill = 0;
  Scalar(j, "size", size);
  Scalar(j, "fill", fill);
  // Checked before the allocation; the cap is 16777216 values.
  Require(size >= 0 && size <= (1 << 24), "size");
  std::vector<float> out(size_t(size), fill);
  if (j.contains("set")) {
    Require(j["set"].is_array(), "set");
    for (const auto& p : j["set"]) {
      Require(p.is_array() && p.size() == 2 && p[0].is_number_integer() && p[1].is_number(), "set");
      // Kept in 64 bits until the range check, so a huge index can't be cut down into a valid one.
      int64_t idx = p[0].get<int64_t>();
      Require(idx >= 0 && idx < size, "set");
      // Pairs apply in order and the last wins: size 4, fill 0 and set [[1, 0.5], [1, 2]] give 0,
      // 2, 0, 0.
      out[size_t(idx)] = p[1].get<float>();
    }
  }
  return out;
}

std::shared_ptr<const Scenario> Parse(const json& j, const std::string& kind) {
  Require(j.is_object(), "bundle");
  auto s = std::make_shared<Scenario>();
  if (j.contains("kind")) {
    Require(j["kind"].is_string(), "kind");
    s->kind = j["kind"].get<std::string>();
    // The kinds are compared only when the bundle states one and the caller asks for one. A bundle
    // without a kind is accepted for any request.
    Require(kind.empty() || s->kind == kind, "kind");
  }
  Scalar(j, "fov", s->fov);
  s->dde = ParseMesh(j, "dde", DefaultMesh());
  s->face_dde = ParseMesh(j, "face_dde", DefaultMesh());
  s->frames = List<Frame>(j, "frames", ParseFrame);
  if (j.contains("outputs")) {
    Require(j["outputs"].is_array(), "outputs");
    for (const auto& t : j["outputs"]) s->outputs.push_back(ParseTensor(t));
  }
  return s;
}

}  // namespace

// Picks the frame for a call. A matching tag goes first, with the earliest frame winning among
// duplicates; otherwise the frames repeat in turn, tagged ones included. The pointer is valid as
// long as the scenario lives.
const Frame* Scenario::Select(int64_t tag, uint64_t call) const {
  // Also protects the modulo below from a zero divisor.
  if (frames.empty()) return nullptr;
  for (const auto& f : frames)
    if (f.has_tag && f.tag == tag) return &f;
  // With 3 frames, call 7 gives index 1.
  return &frames[call % frames.size()];
}

// The boundary where exceptions become null: text that isn't JSON and JSON of the wrong shape look
// the same to the caller.
std::shared_ptr<const Scenario> ParseScenarioText(const std::string& text, const std::string& kind) {
  try {
    const json doc = ParseText(text);
    return doc.is_discarded() ? nullptr : Parse(doc, kind);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<const Scenario> ParseScenario(const void* data, int size, const std::string& kind) {
  if (!data || size <= 0) return nullptr;
  // The bytes are copied by length, so the buffer needs no terminating zero and may be freed after
  // the call.
  return ParseScenarioText(std::string(static_cast<const char*>(data), size_t(size)), kind);
}

}  // namespace vz
