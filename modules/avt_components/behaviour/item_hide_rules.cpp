// The hide-rule tables of a scene's item system: rules are counted per addition and hold one
// registration on each of their names while they are in a table.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/avatar_system.h"
#include "utils/log.h"

namespace Controller {
namespace {

// How a rule shows in the log lines.
std::string MeshRuleText(const std::string& hide, const std::string& condition) {
  return fmt::format("mesh hide config, hide {} when meet {}", hide, condition);
}
std::string DrawcallRuleText(const std::string& hide, const std::string& condition,
                             const std::vector<std::string>& drawcalls) {
  // Doubled braces print as single ones: draw calls a and b show as "({ a, b })" after the hide
  // name.
  return fmt::format("drawcall hide config, hide drawcall {}({{ {} }}) when meet {}", hide, fmt::join(drawcalls, ", "),
                     condition);
}

bool IsStringArray(const nlohmann::json& value) {
  // An empty array passes, so a drawcall rule may list no draw calls.
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const nlohmann::json& v) { return v.is_string(); });
}

// Walks the rules of a configuration in key order, "mesh" before "drawcall". A member of the
// wrong type is refused with a warn line and the walk goes on. True when a rule entered or left
// its table.
template <typename MeshRule, typename DrawcallRule>
bool ForEachRule(const nlohmann::json& config, const char* operation, MeshRule&& mesh, DrawcallRule&& drawcall) {
  if (!config.is_object()) return false;
  bool changed = false;
  if (const auto section = config.find("mesh"); section != config.end() && !section->is_null()) {
    if (!section->is_object()) {
      KLOGW(LOG_MODULE_AVT, "{}: invalid mesh hide config, not an object", operation);
    } else {
      for (const auto& rule : section->items()) {
        if (!rule.value().is_string()) {
          KLOGW(LOG_MODULE_AVT, "{}: invalid mesh hide config, hide {}: the condition is not a string", operation,
                rule.key());
          continue;
        }
        // The callback stands on the right of |= so that it runs for each valid rule; a
        // short-circuiting || would stop calling it after the first change.
        changed |= mesh(rule.key(), rule.value().template get_ref<const std::string&>());
      }
    }
  }
  if (const auto section = config.find("drawcall"); section != config.end() && !section->is_null()) {
    if (!section->is_object()) {
      KLOGW(LOG_MODULE_AVT, "{}: invalid drawcall hide config, not an object", operation);
      // Mesh rules may already have changed their table, so the result so far is returned for the
      // caller to act on.
      return changed;
    }
    for (const auto& outer : section->items()) {
      if (outer.value().is_null()) continue;
      if (!outer.value().is_object()) {
        KLOGW(LOG_MODULE_AVT, "{}: invalid drawcall hide config, hide {}: not an object", operation, outer.key());
        continue;
      }
      for (const auto& rule : outer.value().items()) {
        if (!IsStringArray(rule.value())) {
          KLOGW(LOG_MODULE_AVT,
                "{}: invalid drawcall hide config, hide {} when meet {}: the draw calls are not an array of strings",
                operation, outer.key(), rule.key());
          continue;
        }
        changed |= drawcall(outer.key(), rule.key(), rule.value().template get<std::vector<std::string>>());
      }
    }
  }
  return changed;
}

// One more addition of a rule already in its table: counted, nothing else.
template <typename Table>
bool CountAgain(Table& table, const typename Table::key_type& key) {
  const auto found = table.find(key);
  if (found == table.end()) return false;
  // Adding the same configuration again only raises counts, so its callers report no change for
  // it.
  ++found.value().ref_count;
  return true;
}

}  // namespace

void FAvatarSystem::AddConfig(const nlohmann::json& config) {
  const bool changed = ForEachRule(
      config, "AddConfig", [this](const std::string& hide, const std::string& condition) { return AddMeshRule(hide, condition); },
      [this](const std::string& hide, const std::string& condition, std::vector<std::string> drawcalls) {
        return AddDrawcallRule(hide, condition, std::move(drawcalls));
      });
  // Called once after the walk, however many rules entered a table, and not at all when rules were
  // merely counted again or refused.
  if (changed) SetAllDirty();
}

void FAvatarSystem::RemoveConfig(const nlohmann::json& config) {
  const bool changed = ForEachRule(
      config, "RemoveConfig",
      [this](const std::string& hide, const std::string& condition) { return RemoveMeshRule(hide, condition); },
      [this](const std::string& hide, const std::string& condition, std::vector<std::string> drawcalls) {
        return RemoveDrawcallRule(hide, condition, std::move(drawcalls));
      });
  if (changed) SetAllDirty();
}

template <typename Describe>
bool FAvatarSystem::RegisterRulePatterns(const std::string& hide, const std::string& condition, Describe&& describe) {
  std::optional<NamePattern> new_hide, new_condition;
  try {
    if (!mesh_regs.contains(hide)) new_hide.emplace(hide);
    // With equal names one pattern is enough: the first AddMeshReg call below has handled the name
    // by the time the second passes it with an empty optional.
    if (condition != hide && !mesh_regs.contains(condition)) new_condition.emplace(condition);
  } catch (const NamePatternError& e) {
    KLOGW(LOG_MODULE_AVT, "{}: invalid {}: {}", "AddConfig", describe(), e.what());
    return false;
  }
  AddMeshReg(hide, new_hide);
  AddMeshReg(condition, new_condition);
  return true;
}

bool FAvatarSystem::AddMeshRule(const std::string& hide, const std::string& condition) {
  MeshConfigKey key{hide, condition};
  if (CountAgain(mesh_configs, key)) return false;
  const auto describe = [&] { return MeshRuleText(hide, condition); };
  // Comes before the table insert: a refused rule is never stored, so removing it later finds
  // nothing and releases no registration that it did not take.
  if (!RegisterRulePatterns(hide, condition, describe)) return false;
  mesh_configs.emplace(std::move(key), MeshConfig{hide, condition, 1});
  KLOGI(LOG_MODULE_AVT, "{}: add {}", "AddConfig", describe());
  return true;
}

bool FAvatarSystem::AddDrawcallRule(const std::string& hide, const std::string& condition,
                                    std::vector<std::string> drawcalls) {
  // The key takes a copy of the list because the original is moved into the stored rule at the
  // end.
  DrawcallConfigKey key{hide, condition, drawcalls};
  if (CountAgain(drawcall_configs, key)) return false;
  const auto describe = [&] { return DrawcallRuleText(hide, condition, drawcalls); };
  if (!RegisterRulePatterns(hide, condition, describe)) return false;
  // One call for each list entry, repeats included; RemoveDrawcallRule walks the stored list the
  // same way, which keeps the two balanced.
  for (const std::string& d : drawcalls) AddDrawcall(d);
  // Logged before the insert, since describe reads drawcalls by reference and the insert moves its
  // contents away.
  KLOGI(LOG_MODULE_AVT, "{}: add {}", "AddConfig", describe());
  drawcall_configs.emplace(std::move(key), DrawcallConfig{hide, condition, std::move(drawcalls), 1});
  return true;
}

bool FAvatarSystem::RemoveMeshRule(const std::string& hide, const std::string& condition) {
  const auto found = mesh_configs.find(MeshConfigKey{hide, condition});
  if (found == mesh_configs.end()) return false;
  // The count is compared before it drops: a rule added twice goes from 2 to 1 and stays, and the
  // next removal finds 1 and erases it.
  if (found.value().ref_count-- > 1) return false;
  mesh_configs.erase(found);
  RemoveMeshReg(hide);
  RemoveMeshReg(condition);
  KLOGI(LOG_MODULE_AVT, "{}: remove {}", "RemoveConfig", MeshRuleText(hide, condition));
  return true;
}

bool FAvatarSystem::RemoveDrawcallRule(const std::string& hide, const std::string& condition,
                                       std::vector<std::string> drawcalls) {
  const auto found = drawcall_configs.find(DrawcallConfigKey{hide, condition, std::move(drawcalls)});
  if (found == drawcall_configs.end()) return false;
  if (found.value().ref_count-- > 1) return false;
  // Moved out before the erase destroys the entry. The parameter cannot serve for the loop below,
  // as its contents went into the lookup key.
  const DrawcallConfig rule = std::move(found.value());
  drawcall_configs.erase(found);
  RemoveMeshReg(rule.hide);
  RemoveMeshReg(rule.condition);
  for (const std::string& d : rule.drawcalls) RemoveDrawcall(d);
  KLOGI(LOG_MODULE_AVT, "{}: remove {}", "RemoveConfig", DrawcallRuleText(rule.hide, rule.condition, rule.drawcalls));
  return true;
}

}  // namespace Controller
