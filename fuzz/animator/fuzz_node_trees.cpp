// Skeleton, deletion and bone-map texts through a bone tree: loading, merging (twice, so bones
// are counted), every pass, the exports and interpolations over the bone map's names, deletion
// and the dumps. After each step the tree must hold its invariants: every parent is a bone or
// the root, the children lists are the inverse of the parents, no merge takes a bone off the
// root's reach, and the bone map and dumps are valid JSON that read back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <tsl/robin_set.h>

#include "animator/animation/node_trees.h"
#include "animator/base/bone_map.h"
#include "animator/base/json_value.h"
#include "fuzz/input_parts.h"
#include "utils/log.h"

namespace {

using animator::NodeTrees;

void Check(bool ok) {
  if (!ok) std::abort();
}

tsl::robin_set<std::string> Reachable(NodeTrees& tree) {
  tsl::robin_set<std::string> seen;
  std::vector<const animator::Node*> stack = {tree.root.get()};
  while (!stack.empty()) {
    const animator::Node* node = stack.back();
    stack.pop_back();
    for (const std::string& child : node->children) {
      const auto it = tree.nodes.find(child);
      if (it != tree.nodes.end() && seen.insert(child).second) stack.push_back(it->second.get());
    }
  }
  return seen;
}

void CheckLinks(NodeTrees& tree) {
  size_t links = tree.root->children.size();
  for (const std::string& child : tree.root->children) Check(tree.nodes.at(child)->parent.empty());
  for (auto& [name, node] : tree.nodes) {
    Check(node->name == name);
    Check(node->parent.empty() || tree.nodes.count(node->parent) == 1);
    links += node->children.size();
    for (const std::string& child : node->children) Check(tree.nodes.at(child)->parent == name);
  }
  Check(links == tree.nodes.size());
}

void Merge(NodeTrees& tree, const std::string& text) {
  const tsl::robin_set<std::string> before = Reachable(tree);
  tree.MergeNodes(text.c_str());
  CheckLinks(tree);
  const tsl::robin_set<std::string> after = Reachable(tree);
  for (const std::string& name : before) Check(after.count(name) == 1);
}

void CheckOutputs(NodeTrees& tree) {
  std::vector<std::string> order;
  bool utf8 = true;  // names that are not are written with U+FFFD, so they cannot read back
  for (auto& [name, node] : tree.nodes) {
    order.push_back(name);
    utf8 = utf8 && animator::valid_utf8(name) == name && animator::valid_utf8(node->parent) == node->parent;
  }
  const std::string map = tree.ToBoneMap();
  Check(!nlohmann::json::parse(map, nullptr, false).is_discarded());
  if (order.empty()) {
    Check(map == "null");
  } else if (utf8) {
    Check(animator::makeIndexNameMap(map.c_str()) == order);
    Check(animator::checkIndexNameMap(map.c_str(), order));
  }
  rapidjson::Document document;
  const rapidjson::Value dump = tree.PrintSelf(document, animator::DetailLevel::None);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // The writer refuses non-finite numbers (extreme skeletons make them); what it writes is JSON.
  if (dump.Accept(writer)) Check(!nlohmann::json::parse(buffer.GetString(), nullptr, false).is_discarded());
  tree.PrintSelf(animator::DetailLevel::None).dump();
}

void RunPasses(NodeTrees& tree, const std::vector<std::string>& names) {
  tree.LocalMatToGlobalMat();
  tree.GlobalMatToDeltaMat();
  for (const std::string& name : names) tree.GetGlobalMatFromLocal_ByName(name);
  std::vector<float> floats;
  tree.GetResult_Mat12(names, floats);
  Check(floats.size() == 12 * names.size());
  tree.GetResult_TRS8(names, floats);
  std::vector<animator::nt_TRS10> records;
  tree.GetResult(names, records);
  Check(records.size() == names.size());
  const std::vector<glm::mat4> targets(names.size(), glm::mat4(2.0f));
  tree.LerpLocalMat(names, targets, 0.5f, animator::Mask{{1, 0, 1}, 1}, 1);
  tree.GlobalMatToLocalMat();
  tree.LocalMatToGlobalMat();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelo::Log::Instance()->SetLogLevel(6);  // the refusals and re-links log at every step
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  const std::string skeleton = kelo::fuzz::NextPart<std::string>(at, end);
  const std::string extension = kelo::fuzz::NextPart<std::string>(at, end);
  const std::string deletion = kelo::fuzz::NextPart<std::string>(at, end);
  const std::string boneMap(at, end);

  NodeTrees tree(skeleton.c_str());
  CheckLinks(tree);
  Merge(tree, extension);
  Merge(tree, skeleton);

  std::vector<std::string> names = animator::makeIndexNameMap(boneMap.c_str());
  animator::checkIndexNameMap(boneMap.c_str(), names);
  for (auto& [name, node] : tree.nodes) names.push_back(name);
  names.push_back("");
  RunPasses(tree, names);
  CheckOutputs(tree);

  tree.DeleteNodes(deletion.c_str());
  CheckLinks(tree);
  tree.DeleteNodes(skeleton.c_str());
  tree.DeleteNodes(skeleton.c_str());
  CheckLinks(tree);
  RunPasses(tree, names);
  CheckOutputs(tree);
  return 0;
}
