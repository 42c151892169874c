// The locked step of item creation. vkCreateItemFromPackage runs it after the unlocked stages of
// item_factory.h; tests, fuzzers and benchmarks run it too, so they make items the way hosts do.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/item_factory.h"

class CRawItem;

namespace kelo {

// Under the global mutex (not held by the caller): a handle for the item, its script object and,
// when its archive holds a scene.json, the scene and its awake step. The script object is made
// from `source` when given, otherwise as `identity` says (the archive's script.js, or a bare
// object for a named built-in item). Returns the handle, or 0 with the item destroyed when the
// script object is not made, the scene does not build or an exception leaves; never throws.
int CreateItemLocked(std::shared_ptr<CRawItem> item, const ItemIdentity& identity,
                     std::optional<std::string_view> source = std::nullopt);

// Inside a catch block: logs the exception being handled as item creation reports it.
void LogItemCreationException();

}  // namespace kelo
