// New meshes built from existing ones by draw-call name: combine groups merge the draw calls
// they list into one draw call named after the group, and replacements take draw calls from
// other meshes in place of a mesh's own. The meshes read are never changed; every mesh built
// here takes the blendshape count of the mesh it was built from.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"

namespace Controller {

// Combined draw-call name to its members, in merge order.
using CombineGroups = std::map<std::string, std::vector<std::string>>;
// The mesh to take a draw call from, and the draw call's name.
using DrawcallReplacements = std::vector<std::pair<std::shared_ptr<kelo::Mesh>, std::string>>;

std::set<std::string> GetDrawcallNames(const kelo::Mesh& mesh);

// Appends to `dst` one draw call per group, in group-name order, merged from the first draw call
// of `src` of each member name (names `src` lacks are skipped), then copies of the draw calls no
// merged group took, in `src` order. The members of a group the merge refuses are copied on
// their own instead.
void CombineDrawcalls(const kelo::Mesh& src, const CombineGroups& groups, kelo::Mesh& dst);

// `out` becomes the combined mesh, or `src` itself (false) when there are no groups.
bool CombineDrawcall_Impl(std::shared_ptr<kelo::Mesh>& src, const CombineGroups& groups,
                          std::shared_ptr<kelo::Mesh>& out);

// `replaced` becomes `base` with the replacements applied, `combined` that mesh after the
// groups; always true. Each name keeps its place in `base` (names it lacks follow in list
// order); a later replacement of a name wins. A replacement whose mesh lacks its name is logged
// and the base's own draw calls of that name stay. `base` and `replaced` may be one handle.
bool ReplaceDrawcall_Impl(std::shared_ptr<kelo::Mesh>& base, const DrawcallReplacements& replacements,
                          std::shared_ptr<kelo::Mesh>& combined, std::shared_ptr<kelo::Mesh>& replaced,
                          const CombineGroups& groups);

}  // namespace Controller
