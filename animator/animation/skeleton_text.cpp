/*
 * Parses skeleton JSON and turns each member into a Node, in two passes over the document. The
 * first pass checks each bone against the layout picked from the first member, and the second
 * builds nodes with LocalBone or IndexBone, which rely on those checks and do not repeat them.
 * Nothing is put into the caller's map until the whole text has passed.
 */
#include "animator/animation/skeleton_text.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "animator/base/json_vector.h"
#include "animator/base/leading_integer.h"
#include "animator/base/transform.h"
#include "script/parsed_document.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace animator {
namespace {

const glm::vec3 kZero(0.0f);
const glm::vec3 kOne(1.0f);
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// A missing key reads as null, which the vector readers refuse (logged) for their default.
rapidjson::Value const& Member(rapidjson::Value const& bone, const char* key) {
  // Allocated once and never destroyed, so the returned reference stays valid even during static
  // destruction at exit.
  static const auto& kNull = *new rapidjson::Value();
  const auto it = bone.FindMember(key);
  return it == bone.MemberEnd() ? kNull : it->value;
}

std::string_view Text(rapidjson::Value const& s) { return {s.GetString(), s.GetStringLength()}; }

// Why a bone cannot be read in the layout, or nothing when it can.
const char* Malformed(rapidjson::Value const& bone, bool indexLayout) {
  // Must come first: Member calls FindMember, which RapidJSON allows on objects only.
  if (!bone.IsObject()) return "is not an object";
  if (!indexLayout) return Member(bone, "parentname").IsString() ? nullptr : "has no string \"parentname\"";
  rapidjson::Value const& index = Member(bone, "index");
  if (index.IsNull()) return "has no \"index\"";
  if (!index.IsString()) return "has an \"index\" that is not a string";
  // IndexBone dereferences the result of LeadingInteger without a test, so this check has to stay
  // in step with it.
  if (!LeadingInteger(Text(index))) return "has an \"index\" that is not a decimal number";
  if (!Member(bone, "parent").IsInt()) return "has a \"parent\" that is not an integer";
  return nullptr;
}

std::shared_ptr<Node> LocalBone(rapidjson::Value const& bone) {
  auto node = std::make_shared<Node>();
  node->parent = std::string(Text(Member(bone, "parentname")));
  node->localTranslate_origin = readvec3(Member(bone, "localpos"), kZero);
  node->localRotate_origin = readquat(Member(bone, "localrot"), kIdentity);
  node->localScale_origin = readvec3(Member(bone, "localscale"), kOne);
  node->localMat_origin = compose(node->localTranslate_origin, node->localRotate_origin, node->localScale_origin);
  node->SetLocalMat(node->localMat_origin);
  return node;
}

std::shared_ptr<Node> IndexBone(rapidjson::Value const& bone) {
  auto node = std::make_shared<Node>();
  node->index = *LeadingInteger(Text(Member(bone, "index")));
  node->parentIndex = Member(bone, "parent").GetInt();
  node->SetGlobalTranslate(readvec3(Member(bone, "pos"), kZero));
  node->SetGlobalRotate(readquat(Member(bone, "rot"), kIdentity));
  node->SetGlobalScale(readvec3(Member(bone, "scale"), kOne));
  // The global pose in the text is taken as the bind pose, so the inverse can only be computed
  // once translation, rotation and scale are all set.
  node->invBindMat_origin = glm::inverse(node->GetGlobalMat());
  node->invBindMat = node->invBindMat_origin;
  return node;
}

}  // namespace

bool ReadSkeletonText(char const* text, NodeMap& bones, bool& indexLayout) {
  indexLayout = false;
  if (text == nullptr || *text == '\0' || !kelo::NestingWithinLimit(text, "the skeleton")) return false;
  rapidjson::Document document;
  // The iterative flag keeps the parser from recursing, so nested input does not use up the call
  // stack.
  if (!kelo::ParseDocument<rapidjson::kParseIterativeFlag>(document, text)) return false;
  if (!document.IsObject()) {
    KLOGE(LOG_MODULE_ANIMATION, "MergeNodes skeleton is not a JSON object, nothing merged");
    return false;
  }
  const rapidjson::Value& skeleton = document;
  if (skeleton.MemberCount() == 0) return true;
  const rapidjson::Value& first = skeleton.MemberBegin()->value;
  // A first member that is not an object selects the index layout and is then refused by
  // Malformed. Layouts cannot be mixed: if the first bone has "parentname", a later one without it
  // fails the whole text.
  indexLayout = !(first.IsObject() && first.HasMember("parentname"));
  for (const auto& member : skeleton.GetObject()) {
    if (const char* why = Malformed(member.value, indexLayout)) {
      KLOGE(LOG_MODULE_ANIMATION, "MergeNodes bone {} {}, nothing merged", Text(member.name), why);
      return false;
    }
  }
  bones.max_load_factor(kNodeMapLoadFactor);
  for (const auto& member : skeleton.GetObject()) {
    std::string name(Text(member.name));
    // Tested before the node is built, so a repeated name costs no node. The repeat has still been
    // through the checks above, and a malformed one refuses the text.
    if (bones.find(name) != bones.end()) continue;
    std::shared_ptr<Node> node = indexLayout ? IndexBone(member.value) : LocalBone(member.value);
    // Copied here because the next line moves the string into the key.
    node->name = name;
    bones.emplace(std::move(name), std::move(node));
  }
  return true;
}

}  // namespace animator
