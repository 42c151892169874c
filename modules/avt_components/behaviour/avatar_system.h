// A scene's avatar items: which items and draw calls of each instance are shown. Items carry
// outside switches; hide rules (patterns over item names, met by other items or scene variables)
// are re-evaluated by Prepare for the instances whose items or rules changed, and the per-frame
// queries read the stored results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "core/ecs/avatar_engine.h"
#include "core/ecs/entity.h"
#include "modules/avt_components/behaviour/base_component_manager.h"
#include "modules/avt_components/behaviour/name_pattern.h"

namespace Controller {

// Names are looked up by view, so a query with a name copies nothing.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using NameFlags = tsl::robin_map<std::string, bool, NameHash, std::equal_to<>>;

// One avatar instance's items.
struct AvatarComponentData {
  struct ItemState {
    uint32_t handle = 0;
    std::string name;
    std::string resource_type;
    std::string body_part_type;
    NameFlags drawcall_visible;  // under the hide rules, written by Prepare
    NameFlags drawcall_enable;   // switched from outside
    bool visible = true;         // under the hide rules, written by Prepare
    bool enable = true;          // switched from outside
  };

  int32_t hat_type = 0;
  tsl::robin_map<uint32_t, ItemState> items;
  bool dirty = true;  // the items wait for Prepare
};

class AvatarSystem : public Kelo::PrivateAPI {};

class FAvatarSystem final
    : public Kelo::FBaseManager<AvatarComponentData, Kelo::ComponentInstance<AvatarSystem, false>>,
      public AvatarSystem {
 public:
  struct MeshConfig {
    std::string hide;       // pattern of the item names hidden
    std::string condition;  // pattern an item or variable must meet
    int32_t ref_count = 1;
  };
  struct DrawcallConfig {
    std::string hide;  // names the rule; the listed draw calls are hidden on every item that has them
    std::string condition;
    std::vector<std::string> drawcalls;
    int32_t ref_count = 1;
  };
  // A rule is the whole tuple of its names, so no two different rules share a key.
  using MeshConfigKey = std::pair<std::string, std::string>;
  using DrawcallConfigKey = std::tuple<std::string, std::string, std::vector<std::string>>;
  struct RuleKeyHash {
    size_t operator()(const MeshConfigKey& k) const noexcept;
    size_t operator()(const DrawcallConfigKey& k) const noexcept;
  };
  using MeshConfigs = tsl::robin_map<MeshConfigKey, MeshConfig, RuleKeyHash>;
  using DrawcallConfigs = tsl::robin_map<DrawcallConfigKey, DrawcallConfig, RuleKeyHash>;
  using ResourceTypeMap = std::unordered_map<std::string, std::string>;
  using BodyPartTypeMap = std::unordered_map<std::string, std::unordered_set<std::string>>;

  explicit FAvatarSystem(Kelo::FEngine& engine);

  // Items. An instance is what FGetInstance gave for the avatar's entity right before the call;
  // instance 0 and instances past the end are refused (warn, false).
  bool AddItem(ComponentInstance instance, uint32_t handle, const std::string& name,
               const std::vector<std::string>& drawcalls);
  bool RemoveItem(ComponentInstance instance, uint32_t handle);
  bool SetItemEnable(ComponentInstance instance, uint32_t handle, bool on);
  bool SetItemDrawcallEnable(ComponentInstance instance, uint32_t handle, const NameFlags& flags);
  // Asked for every mesh object and draw call each frame: lookups of stored flags only.
  bool IsItemEnabled(ComponentInstance instance, uint32_t handle) const;
  bool IsDrawcallEnabled(ComponentInstance instance, uint32_t handle, std::string_view drawcall) const;

  void SetHatType(ComponentInstance instance, int32_t hat_type);
  int32_t GetHatType(ComponentInstance instance) const;

  // The item's classification; empty when the item is missing. Valid until the item changes.
  const std::string& GetBundleResourceType(ComponentInstance instance, uint32_t handle) const;
  const std::string& GetBundleBodyPartType(ComponentInstance instance, uint32_t handle) const;
  // Longest matching name prefix; an empty prefix is the fallback.
  std::string QueryBundleResourceType(const std::string& name) const;
  std::string QueryBundleBodyPartType(const std::string& resource_type) const;
  // Replaces both maps and reclassifies every item at once.
  void UpdateBundleResourceTypeMap(const ResourceTypeMap& types, const BodyPartTypeMap& body_parts);

  // Scene variables the rules can require ("builtin_ar_mode" while the scene is in AR mode).
  bool AddVariable(const std::string& name);
  bool RemoveVariable(const std::string& name);
  void SetAllDirty();

  // Reference-counted registrations of the names the rules use. AddMeshReg raises NamePatternError
  // for a pattern that is not a whole expression (name_pattern.h), registering nothing.
  bool AddMeshReg(const std::string& pattern);
  bool RemoveMeshReg(const std::string& pattern);
  bool AddDrawcall(const std::string& drawcall);
  bool RemoveDrawcall(const std::string& drawcall);

  void SetRenderOrder(std::vector<std::string> order);
  std::vector<std::string> GetRenderOrder() const;

  // Hide rules from a JSON object {"mesh": {hide: condition}, "drawcall": {hide: {condition:
  // [draw calls]}}}; each rule is counted per addition. Faulty rules are logged and left out.
  void AddConfig(const nlohmann::json& config);
  void RemoveConfig(const nlohmann::json& config);

  // Re-evaluates the hide rules for the dirty instances; once per frame.
  void Prepare();

  // What the rules hold, for inspection.
  const MeshConfigs& GetMeshConfigs() const { return mesh_configs; }
  const DrawcallConfigs& GetDrawcallConfigs() const { return drawcall_configs; }
  int32_t MeshRegCount(const std::string& pattern) const;
  int32_t DrawcallRegCount(const std::string& drawcall) const;

 private:
  struct MeshReg {
    explicit MeshReg(NamePattern&& compiled) : pattern(std::move(compiled)) {}
    int32_t count = 1;
    NamePattern pattern;
    // Prepare's working state: met by a variable, by some name, and the items it matched.
    bool variable_match = false;
    bool match = false;
    std::vector<AvatarComponentData::ItemState*> items;
  };

  AvatarComponentData* Record(ComponentInstance instance, const char* operation);
  const AvatarComponentData* Record(ComponentInstance instance, const char* operation) const;
  AvatarComponentData::ItemState* FindItem(ComponentInstance instance, uint32_t handle, const char* operation);
  const AvatarComponentData::ItemState* FindItem(ComponentInstance instance, uint32_t handle,
                                                 const char* operation) const;
  void Classify(AvatarComponentData::ItemState& item) const;

  // Registers a new rule's two patterns, compiling the unregistered ones first, so a faulty
  // pattern leaves no registration behind: it is logged with the rule's description, and false.
  template <typename Describe>
  bool RegisterRulePatterns(const std::string& hide, const std::string& condition, Describe&& describe);
  void AddMeshReg(const std::string& pattern, std::optional<NamePattern>& compiled);
  // Each returns true when a rule entered or left its table.
  bool AddMeshRule(const std::string& hide, const std::string& condition);
  bool AddDrawcallRule(const std::string& hide, const std::string& condition, std::vector<std::string> drawcalls);
  bool RemoveMeshRule(const std::string& hide, const std::string& condition);
  bool RemoveDrawcallRule(const std::string& hide, const std::string& condition, std::vector<std::string> drawcalls);
  void Evaluate(AvatarComponentData& record);

  tsl::robin_map<std::string, MeshReg> mesh_regs;
  tsl::robin_map<std::string, int32_t> drawcall_regs;
  MeshConfigs mesh_configs;
  DrawcallConfigs drawcall_configs;
  tsl::robin_set<std::string> variables;
  std::vector<std::string> render_order;
  ResourceTypeMap bundle_resource_type_map;
  BodyPartTypeMap bundle_resource_body_part_type_map;
};

}  // namespace Controller
