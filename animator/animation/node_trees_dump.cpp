// The bone map of a tree and its two debug dumps.
#include <string>

#include "animator/animation/node_trees.h"
#include "animator/base/json_value.h"

namespace animator {
namespace {

// The root's flag is written as 0 or 1 in the rapidjson dump, a bone's as a boolean.
rapidjson::Value NodeValue(Node& node, bool isRoot, rapidjson::Document& document) {
  // Every string and array added below takes its memory from this document's allocator, so the
  // returned value is usable only while the document lives and belongs in that same document.
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("referenceCounting", to_value(node.referenceCounting, document), allocator);
  out.AddMember("name", to_value(node.name, document), allocator);
  out.AddMember("parent", to_value(node.parent, document), allocator);
  out.AddMember("children", to_value(node.children, document), allocator);
  if (isRoot) {
    out.AddMember("is_scale_compensate", rapidjson::Value(node.is_scale_compensate ? 1u : 0u), allocator);
  } else {
    out.AddMember("is_scale_compensate", to_value(node.is_scale_compensate, document), allocator);
  }
  out.AddMember("localTranslate_origin", to_value(node.localTranslate_origin, document), allocator);
  out.AddMember("localRotate_origin", to_value(node.localRotate_origin, document), allocator);
  out.AddMember("localScale_origin", to_value(node.localScale_origin, document), allocator);
  out.AddMember("localMat_origin", to_value(node.localMat_origin, document), allocator);
  out.AddMember("invBindMat", to_value(node.invBindMat, document), allocator);
  // The local and global matrices go through their getters, which may refresh the node's cache;
  // that is why the node is taken by non-const reference. The delta matrix below is the stored
  // one, so after a bone has moved it shows the old value until the global and delta passes have
  // run.
  out.AddMember("localMat", to_value(node.GetLocalMat(), document), allocator);
  out.AddMember("globalMat", to_value(node.GetGlobalMat(), document), allocator);
  out.AddMember("deltaMat", to_value(node.deltaMat, document), allocator);
  return out;
}

// Unlike the rapidjson form, this one needs no root switch, because the scale flag is written the
// same way for the root and for bones. Names pass through valid_utf8 since nlohmann's dump throws
// on invalid UTF-8 by default.
nlohmann::json NodeValue(Node& node) {
  nlohmann::json children = nlohmann::json::array();
  for (const std::string& child : node.children) children.push_back(valid_utf8(child));
  nlohmann::json out = nlohmann::json::object();
  out["referenceCounting"] = node.referenceCounting;
  out["name"] = valid_utf8(node.name);
  out["parent"] = valid_utf8(node.parent);
  out["children"] = std::move(children);
  out["is_scale_compensate"] = node.is_scale_compensate;
  out["localTranslate_origin"] = to_value(node.localTranslate_origin);
  out["localRotate_origin"] = to_value(node.localRotate_origin);
  out["localScale_origin"] = to_value(node.localScale_origin);
  out["localMat_origin"] = to_value(node.localMat_origin);
  out["invBindMat"] = to_value(node.invBindMat);
  out["localMat"] = to_value(node.GetLocalMat());
  out["globalMat"] = to_value(node.GetGlobalMat());
  out["deltaMat"] = to_value(node.deltaMat);
  return out;
}

std::string NodeKey(std::string const& name) { return "nodes[" + name + "]"; }

}  // namespace

std::string NodeTrees::ToBoneMap() {
  nlohmann::json map;  // stays null without bones
  int index = 0;
  // The first assignment turns the null value into an object. The index follows the walk, not the
  // sorted output: if the walk meets "b" and then "a", "b" gets 0 and "a" gets 1, yet "a" prints
  // first.
  for (auto& [name, node] : nodes) map[name] = {{"index", index++}, {"parentname", node->parent}};
  // Names went in unchecked here, so the replace handler matters: an invalid byte sequence becomes
  // the replacement character, where the default handler would throw.
  return map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

rapidjson::Value NodeTrees::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  // The root is not an entry of the bone map, so it is written separately, before the loop.
  // AddMember appends without looking for an equal key, so members keep this order: base, root,
  // then bones in map order.
  out.AddMember(to_value(NodeKey(root->name), document), NodeValue(*root, true, document), allocator);
  for (auto& [name, node] : nodes)
    out.AddMember(to_value(NodeKey(name), document), NodeValue(*node, false, document), allocator);
  return out;
}

nlohmann::json NodeTrees::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  // The key is fixed here, while the rapidjson form builds it from the root's own name; a reader
  // of both dumps has to look under two different keys.
  out["nodes[root]"] = NodeValue(*root);
  for (auto& [name, node] : nodes) out[valid_utf8(NodeKey(name))] = NodeValue(*node);
  return out;
}

}  // namespace animator
