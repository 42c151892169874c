// Human skeletons: bone descriptions, bonemaps, poses and retargeting by role.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "json_text.h"
#include "rigging.h"
#include "standin.h"

using vz::Kind;

namespace vz {
namespace {

using ojson = nlohmann::ordered_json;

constexpr size_t kMaxBones = 4096;

glm::quat Rotation(const float r[4]) {
  glm::quat q(r[3], r[0], r[1], r[2]);
  float len = glm::length(q);
  return len > 0 && std::isfinite(len) ? q / len : glm::quat(1, 0, 0, 0);
}

glm::mat4 Compose(const float t[3], const float r[4], const float s[3]) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(t[0], t[1], t[2])) * glm::mat4_cast(Rotation(r));
  return glm::scale(m, glm::vec3(s[0], s[1], s[2]));
}

Pose Decompose(const glm::mat4& m) {
  Pose p;
  glm::mat3 basis(m);
  for (int c = 0; c < 3; ++c) {
    p.t[c] = m[3][c];
    float len = glm::length(basis[c]);
    p.s[c] = len;
    basis[c] = len > 0 ? basis[c] / len : glm::vec3(c == 0, c == 1, c == 2);
  }
  glm::quat q = glm::normalize(glm::quat_cast(basis));
  p.r[0] = q.x, p.r[1] = q.y, p.r[2] = q.z, p.r[3] = q.w;
  return p;
}

bool ReadFloats(const ojson& j, const char* key, float* out, size_t n) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_array() || it->size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!(*it)[i].is_number()) return false;
    out[i] = (*it)[i].get<float>();
  }
  return true;
}

bool ReadIndex(const ojson& j, int& index) {
  auto it = j.find("index");
  if (it == j.end()) return true;
  if (it->is_number_integer()) {
    long long v = it->get<long long>();
    if (v < 0 || v > int(kMaxBones)) return false;
    index = int(v);
    return true;
  }
  if (!it->is_string()) return false;
  const std::string& s = it->get_ref<const std::string&>();
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || v < 0 || v > long(kMaxBones)) return false;
  index = int(v);
  return true;
}

}  // namespace

bool ParseRoles(const char* data, size_t length, std::unordered_map<std::string, std::string>& roles) {
  roles.clear();
  if (!data || length == 0) return true;
  const ojson j = ParseText<ojson>({data, length});
  if (!j.is_object()) return false;
  auto it = j.find("map");
  if (it == j.end()) return true;
  if (!it->is_object()) return false;
  for (const auto& [bone, role] : it->items()) {
    if (!role.is_string()) return false;
    roles[bone] = role.get<std::string>();
  }
  return true;
}

bool IsJsonOrEmpty(const char* data, size_t length) {
  if (!data || length == 0) return true;
  return !ParseText<ojson>({data, length}).is_discarded();
}

std::string Text(const char* data, long long length) {
  return data && length > 0 ? std::string(data, size_t(length)) : std::string();
}

std::string Floats(const float* values, int count) {
  if (!values) return "null";
  std::ostringstream out;
  out << '[';
  for (int i = 0; i < count; ++i) out << (i ? " " : "") << values[i];
  out << ']';
  return out.str();
}

}  // namespace vz

std::unique_ptr<VKAI_HumanSkeleton> VKAI_HumanSkeleton::Make(std::vector<vz::BoneEntry> entries, bool by_index) {
  if (entries.size() > vz::kMaxBones) return nullptr;
  if (by_index) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].index != int(i)) return nullptr;
  }
  auto s = std::make_unique<VKAI_HumanSkeleton>();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name.empty() || !s->by_name.emplace(entries[i].name, int(i)).second) return nullptr;
  }
  s->bones.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    vz::Bone& b = s->bones[i];
    b.name = entries[i].name;
    b.rest = b.local = entries[i].rest;
    if (entries[i].parent.empty()) continue;
    auto p = s->by_name.find(entries[i].parent);
    if (p == s->by_name.end()) return nullptr;
    b.parent = p->second;
  }
  // Parents before children; a bone met again on its own chain closes a cycle.
  std::vector<int> state(s->bones.size(), 0);  // 0 new, 1 on the chain, 2 placed
  for (size_t i = 0; i < s->bones.size(); ++i) {
    std::vector<int> chain;
    int b = int(i);
    while (b >= 0 && state[size_t(b)] == 0) {
      state[size_t(b)] = 1;
      chain.push_back(b);
      b = s->bones[size_t(b)].parent;
    }
    if (b >= 0 && state[size_t(b)] == 1) return nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      state[size_t(*it)] = 2;
      s->order.push_back(*it);
    }
  }
  s->SetRoles({});
  s->UpdateGlobal();
  return s;
}

std::unique_ptr<VKAI_HumanSkeleton> VKAI_HumanSkeleton::FromBonemap(const char* data, size_t length) {
  if (!data || length == 0) return nullptr;
  const vz::ojson j = vz::ParseText<vz::ojson>({data, length});
  if (!j.is_object() || j.size() > vz::kMaxBones) return nullptr;
  std::vector<vz::BoneEntry> entries;
  size_t indexed = 0;
  for (const auto& [name, bone] : j.items()) {
    if (!bone.is_object()) return nullptr;
    vz::BoneEntry entry;
    entry.name = name;
    auto parent = bone.find("parentname");
    if (parent != bone.end()) {
      if (!parent->is_string()) return nullptr;
      entry.parent = parent->get<std::string>();
    }
    if (!vz::ReadIndex(bone, entry.index) || !vz::ReadFloats(bone, "localpos", entry.rest.t, 3) ||
        !vz::ReadFloats(bone, "localrot", entry.rest.r, 4) || !vz::ReadFloats(bone, "localscale", entry.rest.s, 3))
      return nullptr;
    indexed += entry.index >= 0;
    entries.push_back(std::move(entry));
  }
  if (indexed != 0 && indexed != entries.size()) return nullptr;
  return Make(std::move(entries), indexed != 0);
}

void VKAI_HumanSkeleton::SetRoles(std::unordered_map<std::string, std::string> new_roles) {
  roles = std::move(new_roles);
  by_role.clear();
  for (size_t i = 0; i < bones.size(); ++i) {
    auto it = roles.find(bones[i].name);
    bones[i].role = it == roles.end() ? bones[i].name : it->second;
    by_role.emplace(bones[i].role, int(i));
  }
}

glm::mat4 VKAI_HumanSkeleton::LocalMatrix(int bone) const {
  const vz::Pose& p = bones[size_t(bone)].local;
  return vz::Compose(p.t, p.r, p.s);
}

void VKAI_HumanSkeleton::UpdateGlobal() {
  global.resize(bones.size());
  for (int b : order) {
    int parent = bones[size_t(b)].parent;
    global[size_t(b)] = parent < 0 ? LocalMatrix(b) : global[size_t(parent)] * LocalMatrix(b);
  }
}

void VKAI_HumanSkeleton::ResetToRest() {
  for (auto& b : bones) b.local = b.rest;
  UpdateGlobal();
}

void VKAI_HumanSkeleton::SetGlobalRTS(const float* rts) {
  global.resize(bones.size());
  for (int b : order) {
    const float* rec = rts + size_t(b) * 8;
    const float t[3] = {rec[4], rec[5], rec[6]};
    const float s[3] = {rec[7], rec[7], rec[7]};
    global[size_t(b)] = vz::Compose(t, rec, s);
    int parent = bones[size_t(b)].parent;
    glm::mat4 local = parent < 0 ? global[size_t(b)] : glm::inverse(global[size_t(parent)]) * global[size_t(b)];
    bones[size_t(b)].local = vz::Decompose(local);
  }
}

void VKAI_HumanSkeleton::RetargetFrom(const VKAI_HumanSkeleton& source, bool copy_translation) {
  for (auto& b : bones) {
    auto it = source.by_role.find(b.role);
    if (it == source.by_role.end()) continue;
    const vz::Pose& from = source.bones[size_t(it->second)].local;
    std::memcpy(b.local.r, from.r, sizeof b.local.r);
    if (copy_translation) std::memcpy(b.local.t, from.t, sizeof b.local.t);
  }
  UpdateGlobal();
}

std::string VKAI_HumanSkeleton::Bonemap() const {
  vz::ojson j = vz::ojson::object();
  for (size_t i = 0; i < bones.size(); ++i) {
    const vz::Bone& b = bones[i];
    const vz::Pose& p = b.rest;
    j[b.name] = {{"index", i},
                 {"parentname", b.parent < 0 ? std::string() : bones[size_t(b.parent)].name},
                 {"localpos", {p.t[0], p.t[1], p.t[2]}},
                 {"localrot", {p.r[0], p.r[1], p.r[2], p.r[3]}},
                 {"localscale", {p.s[0], p.s[1], p.s[2]}}};
  }
  return j.dump();
}

namespace {

VKAI_HumanSkeleton* Live(VKAI_HumanSkeleton* s) { return vz::IsLive(s, Kind::HumanSkeleton) ? s : nullptr; }
const VKAI_HumanSkeleton* Live(const VKAI_HumanSkeleton* s) {
  return vz::IsLive(s, Kind::HumanSkeleton) ? s : nullptr;
}

VKAI_HumanSkeleton* Publish(std::unique_ptr<VKAI_HumanSkeleton> s) {
  if (!s) return nullptr;
  VKAI_HumanSkeleton* p = s.release();
  vz::Register(p, Kind::HumanSkeleton);
  return p;
}

const float* Out(VKAI_HumanSkeleton* s, int* count) {
  if (count) *count = int(s->out.size());
  return s->out.empty() ? nullptr : s->out.data();
}

// The bones' matrices as 16 floats each.
const float* Matrices(VKAI_HumanSkeleton* s, int* count, bool local) {
  s->out.resize(s->bones.size() * 16);
  for (size_t b = 0; b < s->bones.size(); ++b) {
    glm::mat4 m = local ? s->LocalMatrix(int(b)) : s->global[b];
    std::memcpy(&s->out[b * 16], glm::value_ptr(m), 16 * sizeof(float));
  }
  return Out(s, count);
}

vz::Bone* BoneNamed(VKAI_HumanSkeleton* s, const char* name, int length) {
  auto it = s->by_name.find(vz::Text(name, length));
  return it == s->by_name.end() ? nullptr : &s->bones[size_t(it->second)];
}

}  // namespace

extern "C" {

// ---- Bone descriptions ----------------------------------------------------------------------
VKAI_HumanSkeletonBoneInfoArray* VKAI_NewHumanSkeletonBoneInfoArray(void) {
  auto* info = new VKAI_HumanSkeletonBoneInfoArray;
  vz::Register(info, Kind::BoneInfoArray);
  vz::Trace("VKAI_NewHumanSkeletonBoneInfoArray");
  return info;
}

void VKAI_DeleteHumanSkeletonBoneInfoArray(VKAI_HumanSkeletonBoneInfoArray* info) {
  vz::DeleteHandle("VKAI_DeleteHumanSkeletonBoneInfoArray", info, Kind::BoneInfoArray);
}

int VKAI_HumanSkeletonBoneInfoArrayAdd(VKAI_HumanSkeletonBoneInfoArray* info, int index, const char* name,
                                       int name_length, const char* parent, int parent_length,
                                       const float* rotation, const float* translation, const float* scale) {
  vz::Trace("VKAI_HumanSkeletonBoneInfoArrayAdd", info, index, vz::Text(name, name_length),
            vz::Text(parent, parent_length), vz::Floats(rotation, 4), vz::Floats(translation, 3),
            vz::Floats(scale, 3));
  if (!vz::IsLive(info, Kind::BoneInfoArray) || !rotation || !translation || !scale || index < 0) return 0;
  if (info->bones.size() >= vz::kMaxBones) return 0;
  vz::BoneEntry entry;
  entry.index = index;
  entry.name = vz::Text(name, name_length);
  entry.parent = vz::Text(parent, parent_length);
  std::memcpy(entry.rest.r, rotation, 4 * sizeof(float));
  std::memcpy(entry.rest.t, translation, 3 * sizeof(float));
  std::memcpy(entry.rest.s, scale, 3 * sizeof(float));
  info->bones.push_back(std::move(entry));
  return 1;
}

// ---- Skeletons ------------------------------------------------------------------------------
VKAI_HumanSkeleton* VKAI_NewHumanSkeletonFromBonemap(const char* bonemap, int length) {
  vz::Trace("VKAI_NewHumanSkeletonFromBonemap", static_cast<const void*>(bonemap), length);
  if (length <= 0) return nullptr;
  return Publish(VKAI_HumanSkeleton::FromBonemap(bonemap, size_t(length)));
}

VKAI_HumanSkeleton* VKAI_NewHumanSkeletonFromBoneInfoArray(const VKAI_HumanSkeletonBoneInfoArray* info) {
  vz::Trace("VKAI_NewHumanSkeletonFromBoneInfoArray", info);
  if (!vz::IsLive(info, Kind::BoneInfoArray)) return nullptr;
  return Publish(VKAI_HumanSkeleton::Make(info->bones, true));
}

void VKAI_DeleteHumanSkeleton(VKAI_HumanSkeleton* skeleton) {
  vz::DeleteHandle("VKAI_DeleteHumanSkeleton", skeleton, Kind::HumanSkeleton);
}

int VKAI_HumanSkeletonSetRetargetConfig(VKAI_HumanSkeleton* skeleton, const char* config, int length) {
  vz::Trace("VKAI_HumanSkeletonSetRetargetConfig", skeleton, length);
  std::unordered_map<std::string, std::string> roles;
  if (!Live(skeleton) || length < 0 || !vz::ParseRoles(config, size_t(length), roles)) return 0;
  skeleton->SetRoles(std::move(roles));
  return 1;
}

int VKAI_HumanSkeletonSetCollidConfig(VKAI_HumanSkeleton* skeleton, const char* config, int length) {
  vz::Trace("VKAI_HumanSkeletonSetCollidConfig", skeleton, length);
  if (!Live(skeleton) || length < 0 || !vz::IsJsonOrEmpty(config, size_t(length))) return 0;
  skeleton->collision_config = vz::Text(config, length);
  return 1;
}

int VKAI_HumanSkeletonSolveArmCollision(VKAI_HumanSkeleton* skeleton, int iterations, float tolerance) {
  vz::Trace("VKAI_HumanSkeletonSolveArmCollision", skeleton, iterations, tolerance);
  if (!Live(skeleton)) return 0;
  skeleton->UpdateGlobal();
  return 0;
}

int VKAI_HumanSkeletonSetBoneTRS(int space, VKAI_HumanSkeleton* skeleton, const char* name, int length,
                                 const float* record) {
  vz::Trace("VKAI_HumanSkeletonSetBoneTRS", space, skeleton, vz::Text(name, length), vz::Floats(record, 8));
  if (space != 0 || !Live(skeleton) || !record) return 0;
  vz::Bone* bone = BoneNamed(skeleton, name, length);
  if (!bone) return 0;
  std::memcpy(bone->local.t, record, 3 * sizeof(float));
  std::memcpy(bone->local.r, record + 3, 4 * sizeof(float));
  std::fill(bone->local.s, bone->local.s + 3, record[7]);
  return 1;
}

const float* VKAI_HumanSkeletonGetBoneTRS(int space, VKAI_HumanSkeleton* skeleton, const char* name, int length) {
  vz::Trace("VKAI_HumanSkeletonGetBoneTRS", space, skeleton, vz::Text(name, length));
  if (space != 0 || !Live(skeleton)) return nullptr;
  vz::Bone* bone = BoneNamed(skeleton, name, length);
  if (!bone) return nullptr;
  std::memcpy(skeleton->record, bone->local.t, 3 * sizeof(float));
  std::memcpy(skeleton->record + 3, bone->local.r, 4 * sizeof(float));
  skeleton->record[7] = bone->local.s[0];
  return skeleton->record;
}

int VKAI_HumanSkeletonSetLocalTRS(VKAI_HumanSkeleton* skeleton, const float* trs, int64_t count) {
  vz::Trace("VKAI_HumanSkeletonSetLocalTRS", skeleton, trs, count);
  if (!Live(skeleton) || count != int64_t(skeleton->bones.size()) * 8 || (count && !trs)) return 0;
  for (size_t b = 0; b < skeleton->bones.size(); ++b) {
    vz::Pose& p = skeleton->bones[b].local;
    const float* rec = trs + b * 8;
    std::memcpy(p.t, rec, 3 * sizeof(float));
    std::memcpy(p.r, rec + 3, 4 * sizeof(float));
    std::fill(p.s, p.s + 3, rec[7]);
  }
  return 1;
}

int VKAI_HumanSkeletonSetLocalTransform(VKAI_HumanSkeleton* skeleton, const float* transforms, int64_t count) {
  vz::Trace("VKAI_HumanSkeletonSetLocalTransform", skeleton, transforms, count);
  if (!Live(skeleton) || count != int64_t(skeleton->bones.size()) * 16 || (count && !transforms)) return 0;
  for (size_t b = 0; b < skeleton->bones.size(); ++b)
    skeleton->bones[b].local = vz::Decompose(glm::make_mat4(transforms + b * 16));
  return 1;
}

void VKAI_HumanSkeletonUpdateGlobalPose(VKAI_HumanSkeleton* skeleton) {
  vz::Trace("VKAI_HumanSkeletonUpdateGlobalPose", skeleton);
  if (Live(skeleton)) skeleton->UpdateGlobal();
}

const float* VKAI_HumanSkeletonGetLocalTransform(VKAI_HumanSkeleton* skeleton, int* count) {
  vz::Trace("VKAI_HumanSkeletonGetLocalTransform", skeleton, count);
  if (count) *count = 0;
  return Live(skeleton) ? Matrices(skeleton, count, true) : nullptr;
}

const float* VKAI_HumanSkeletonGetGlobalTransform(VKAI_HumanSkeleton* skeleton, int* count) {
  vz::Trace("VKAI_HumanSkeletonGetGlobalTransform", skeleton, count);
  if (count) *count = 0;
  return Live(skeleton) ? Matrices(skeleton, count, false) : nullptr;
}

int VKAI_HumanSkeletonSetMocapRTS(VKAI_HumanSkeleton* skeleton, const float* rts, int64_t count) {
  vz::Trace("VKAI_HumanSkeletonSetMocapRTS", skeleton, rts, count);
  if (!Live(skeleton) || count != int64_t(skeleton->bones.size()) * 8 || (count && !rts)) return 0;
  skeleton->SetGlobalRTS(rts);
  return 1;
}

const float* VKAI_HumanSkeletonGetMocapRTS(VKAI_HumanSkeleton* skeleton, int* count) {
  vz::Trace("VKAI_HumanSkeletonGetMocapRTS", skeleton, count);
  if (count) *count = 0;
  if (!Live(skeleton)) return nullptr;
  skeleton->out.resize(skeleton->bones.size() * 8);
  for (size_t b = 0; b < skeleton->bones.size(); ++b) {
    vz::Pose p = vz::Decompose(skeleton->global[b]);
    float* rec = &skeleton->out[b * 8];
    std::memcpy(rec, p.r, 4 * sizeof(float));
    std::memcpy(rec + 4, p.t, 3 * sizeof(float));
    rec[7] = p.s[0];
  }
  return Out(skeleton, count);
}

void VKAI_HumanSkeletonAdjustBindPose(VKAI_HumanSkeleton* skeleton, const VKAI_HumanSkeleton* source) {
  vz::Trace("VKAI_HumanSkeletonAdjustBindPose", skeleton, source);
  if (!Live(skeleton) || !Live(source)) return;
  for (auto& b : skeleton->bones) {
    auto it = source->by_role.find(b.role);
    if (it != source->by_role.end())
      std::memcpy(b.rest.r, source->bones[size_t(it->second)].rest.r, sizeof b.rest.r);
  }
  skeleton->ResetToRest();
}

void VKAI_HumanSkeletonRetarget(const VKAI_HumanSkeleton* source, VKAI_HumanSkeleton* target,
                                bool copy_translation) {
  vz::Trace("VKAI_HumanSkeletonRetarget", source, target, copy_translation);
  if (!Live(source) || !Live(target)) return;
  target->RetargetFrom(*source, copy_translation);
}

int VKAI_HumanSkeletonGetCurFootToBindFootDert(VKAI_HumanSkeleton* skeleton, float* x, float* y, float* z) {
  vz::Trace("VKAI_HumanSkeletonGetCurFootToBindFootDert", skeleton, x, y, z);
  if (!Live(skeleton) || !x || !y || !z || skeleton->bones.empty()) return 0;
  glm::mat4 rest(1.0f);
  for (int b = 0; b >= 0; b = skeleton->bones[size_t(b)].parent) {
    const vz::Pose& p = skeleton->bones[size_t(b)].rest;
    rest = vz::Compose(p.t, p.r, p.s) * rest;
  }
  glm::vec3 d = glm::vec3(skeleton->global[0][3]) - glm::vec3(rest[3]);
  *x = d.x, *y = d.y, *z = d.z;
  return 1;
}

void VKAI_HumanSkeletonTranslateRoot(VKAI_HumanSkeleton* skeleton, float x, float y, float z) {
  vz::Trace("VKAI_HumanSkeletonTranslateRoot", skeleton, x, y, z);
  if (!Live(skeleton)) return;
  for (auto& b : skeleton->bones) {
    if (b.parent >= 0) continue;
    b.local.t[0] += x, b.local.t[1] += y, b.local.t[2] += z;
  }
  skeleton->UpdateGlobal();
}

void VKAI_HumanSkeletonResetToBind(VKAI_HumanSkeleton* skeleton) {
  vz::Trace("VKAI_HumanSkeletonResetToBind", skeleton);
  if (Live(skeleton)) skeleton->ResetToRest();
}

const char* VKAI_HumanSkeletonGetBonemap(VKAI_HumanSkeleton* skeleton, int* length) {
  vz::Trace("VKAI_HumanSkeletonGetBonemap", skeleton, length);
  if (length) *length = 0;
  if (!Live(skeleton)) return nullptr;
  skeleton->text = skeleton->Bonemap();
  if (length) *length = int(skeleton->text.size());
  return skeleton->text.c_str();
}

int VKAI_HumanSkeletonGetBoneCount(VKAI_HumanSkeleton* skeleton) {
  vz::Trace("VKAI_HumanSkeletonGetBoneCount", skeleton);
  return Live(skeleton) ? int(skeleton->bones.size()) : 0;
}

const char* VKAI_HumanSkeletonGetBoneName(VKAI_HumanSkeleton* skeleton, int index, int* length) {
  vz::Trace("VKAI_HumanSkeletonGetBoneName", skeleton, index, length);
  if (length) *length = 0;
  if (!Live(skeleton) || index < 0 || size_t(index) >= skeleton->bones.size()) return nullptr;
  const std::string& name = skeleton->bones[size_t(index)].name;
  if (length) *length = int(name.size());
  return name.c_str();
}

}  // extern "C"
